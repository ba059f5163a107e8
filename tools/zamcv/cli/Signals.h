// Signals: SIGINT and SIGTERM (on Windows also Ctrl+Break and the console
// closing) ask the run to stop at the next frame, so that temporary output is
// removed and nothing half-written is left.
#pragma once

#include <stdexcept>
#include <string>

namespace zamcv {

// Thrown where a run notices a stop request; unwinding removes its output.
// A live input's run finishes its outputs first, and says so.
class Interrupted : public std::runtime_error
{
public:
    explicit Interrupted(int signal, bool outputsFinished = false);
    int signal() const { return m_signal; }
    // 128 plus the signal number, as shells report a process the signal ended.
    int exitCode() const { return 128 + m_signal; }

private:
    int m_signal;
};

// Also ignores SIGXFSZ, so that a file beyond the size limit fails to be
// written with a reason instead of ending the run.
void installStopHandlers();

// Makes std::terminate and the fatal signals (SIGSEGV, SIGABRT ...) write
// one line to `fd`, the original standard error, before the process ends.
void installLastWords(int fd);

// While it lives, std::terminate on its thread ends the process as a
// UserError would, with the line "zamcv: FAILURE: REASON" and exit code 2,
// rather than as an internal fault. For a step whose exceptions nothing can
// catch: loading a module, where a library's initialiser that throws
// (std::bad_alloc, when memory runs out) meets the system's loader, which
// lets no exception pass. REASON is "not enough memory" for std::bad_alloc,
// else the exception's own.
class UncatchableStep
{
public:
    explicit UncatchableStep(std::string failure);
    UncatchableStep(const UncatchableStep&) = delete;
    UncatchableStep& operator=(const UncatchableStep&) = delete;
    ~UncatchableStep();

private:
    std::string m_failure;
};

// The signal that asked to stop, or 0.
int stopSignal();

// Throws Interrupted once a stop was asked for.
void stopIfAsked();

}  // namespace zamcv
