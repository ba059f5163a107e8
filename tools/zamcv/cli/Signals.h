// Signals: SIGINT and SIGTERM (on Windows also Ctrl+Break and the console
// closing) ask the run to stop at the next frame, so that temporary output is
// removed and nothing half-written is left.
#pragma once

#include <stdexcept>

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

// The signal that asked to stop, or 0.
int stopSignal();

// Throws Interrupted once a stop was asked for.
void stopIfAsked();

}  // namespace zamcv
