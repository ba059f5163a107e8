// LastWords: written with the system's write, which a signal handler may
// call, and taking no memory, which may have run out.
#include "detail/LastWords.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zamcv {

namespace {

// The original standard error, for the last words of a process that is
// ending: written with the system's write, which a signal handler may call.
int lastWordsFd = 2;

void writeLastWords(const char* text)
{
#ifdef _WIN32
    const int written = _write(lastWordsFd, text, static_cast<unsigned>(std::strlen(text)));
#else
    const ssize_t written = write(lastWordsFd, text, std::strlen(text));
#endif
    static_cast<void>(written);  // nothing is left to tell of a failure
}

struct FatalSignal
{
    int number;
    const char* message;
};

const FatalSignal fatalSignals[] = {
    {SIGSEGV, "zamcv: internal fault: SIGSEGV (invalid memory access)\n"},
    {SIGFPE, "zamcv: internal fault: SIGFPE (arithmetic error)\n"},
    {SIGILL, "zamcv: internal fault: SIGILL (illegal instruction)\n"},
    {SIGABRT, "zamcv: internal fault: SIGABRT (aborted)\n"},
#ifdef SIGBUS
    {SIGBUS, "zamcv: internal fault: SIGBUS (bad memory access)\n"},
#endif
};

extern "C" void onFatalSignal(int signal)
{
    for (const FatalSignal& fatal : fatalSignals)
        if (fatal.number == signal)
            writeLastWords(fatal.message);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The failure of the UncatchableStep under way on this thread, or null: a
// terminate on another thread meanwhile is an internal fault as ever. A plain
// pointer, so that it has no destructor to run as its thread ends.
thread_local const char* uncatchableFailure = nullptr;

// An exception that nothing caught, or a noexcept function that threw. The
// line is written piece by piece, taking no memory: memory may have run out.
[[noreturn]] void onTerminate()
{
    const char* const failure = uncatchableFailure;
    const char* what = "std::terminate called";
    const std::exception_ptr current = std::current_exception();  // keeps what() valid
    if (current) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc& error) {
            what = failure ? "not enough memory" : error.what();
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
            what = "an exception of unknown type";
        }
    }
    if (failure) {
        for (const char* piece : {"zamcv: ", failure, ": ", what, "\n"})
            writeLastWords(piece);
        std::_Exit(2);
    }
    std::signal(SIGABRT, SIG_DFL);  // one line, not a second from the handler
    for (const char* piece : {"zamcv: internal fault: ", what, "\n"})
        writeLastWords(piece);
    std::abort();
}

}  // namespace

void installLastWords(int fd)
{
    lastWordsFd = fd;
    std::set_terminate(onTerminate);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers report these themselves, on the same descriptor.
    for (const FatalSignal& fatal : fatalSignals)
        std::signal(fatal.number, onFatalSignal);
#endif
}

UncatchableStep::UncatchableStep(std::string failure)
    : m_failure(std::move(failure))
{
    uncatchableFailure = m_failure.c_str();
}

UncatchableStep::~UncatchableStep()
{
    uncatchableFailure = nullptr;
}

}  // namespace zamcv
