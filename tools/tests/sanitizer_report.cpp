// sanitizer_report: a deliberate fault of the kind the sanitizers catch,
// made after standard error is diverted as zamcv's start diverts it, so that
// a test sees the sanitizer's report still reach standard error. Built only
// in the sanitized configurations; the argument picks the fault.
#include "cli/Console.h"

#include <climits>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    zamcv::silenceLibraries();
    const char* fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "overflow") == 0) {  // UBSan: signed overflow
        volatile int most = INT_MAX;
        return most + argc;
    }
    if (std::strcmp(fault, "heap") == 0) {  // ASan: a read past a heap block
        char* block = new char[argc];
        const int past = block[argc + 15];
        delete[] block;
        return past;
    }
    if (std::strcmp(fault, "race") == 0) {  // TSan: two threads write one int
        int shared = 0;
        std::thread other([&shared] { ++shared; });
        ++shared;
        other.join();
        return shared == 2 ? 0 : 1;
    }
    return 2;
}
