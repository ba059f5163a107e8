// Signals: the handlers record the signal and restore the default action, so a
// second Ctrl-C ends a run that does not reach its next frame.
#include "cli/Signals.h"

#include "cli/Console.h"
#include "cli/Platform.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zamcv {

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void onStopSignal(int signal)
{
    requested.store(signal, std::memory_order_relaxed);
    std::signal(signal, SIG_DFL);
}

// Ctrl+Break and the console closing stop the run as Ctrl-C does.
extern "C" void onConsoleStop()
{
    requested.store(SIGINT, std::memory_order_relaxed);
}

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

std::string signalName(int signal)
{
    if (signal == SIGINT)
        return "SIGINT";
    if (signal == SIGTERM)
        return "SIGTERM";
    return "signal " + std::to_string(signal);
}

}  // namespace

Interrupted::Interrupted(int signal, bool outputsFinished)
    : std::runtime_error("stopped by " + signalName(signal) +
                         (outputsFinished ? "; every output finished" : "; no output written")),
      m_signal(signal)
{
}

void installStopHandlers()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    platform::onConsoleStop(onConsoleStop);
#ifdef SIGXFSZ
    // A file beyond the size limit then fails its write with a reason, where
    // the signal would end the run and leave its temporary files.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // A reader of standard output that goes away (| head) fails the next write
    // with a reason, and the run ends like any failed write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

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

UncatchableStep::UncatchableStep(std::string failure) : m_failure(std::move(failure))
{
    uncatchableFailure = m_failure.c_str();
}

UncatchableStep::~UncatchableStep()
{
    uncatchableFailure = nullptr;
}

int stopSignal() { return requested.load(std::memory_order_relaxed); }

void stopIfAsked()
{
    if (const int signal = stopSignal())
        throw Interrupted(signal);
}

}  // namespace zamcv
