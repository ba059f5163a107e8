// StandardOutput: a failed write is told by the stream's state or errno.
#include "output/StandardOutput.h"

#include "detail/UserError.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace zamcv {

void finishStandardOutput()
{
    errno = 0;
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (failed)
        throw UserError("standard output", "cannot be written: " + systemReason());
}

void printOutput(const std::string& text)
{
    static std::mutex printing;
    const std::lock_guard<std::mutex> lock(printing);
    std::cout << text;
}

}  // namespace zamcv
