// Signals: the handlers record the signal and restore the default action, so a
// second Ctrl-C ends a run that does not reach its next frame.
#include "cli/Signals.h"

#include <atomic>
#include <csignal>
#include <string>

namespace zamcv {

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void onStopSignal(int signal)
{
    requested.store(signal, std::memory_order_relaxed);
    std::signal(signal, SIG_DFL);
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

Interrupted::Interrupted(int signal)
    : std::runtime_error("stopped by " + signalName(signal) + "; no output written"),
      m_signal(signal)
{
}

void installStopHandlers()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#ifdef SIGXFSZ
    // A file beyond the size limit then fails its write with a reason, where
    // the signal would end the run and leave its temporary files.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int stopSignal() { return requested.load(std::memory_order_relaxed); }

void stopIfAsked()
{
    if (const int signal = stopSignal())
        throw Interrupted(signal);
}

}  // namespace zamcv
