// Signals: the handlers record the signal and restore the default action, so a
// second Ctrl-C ends a run that does not reach its next frame.
#include "cli/Signals.h"

#include "cli/Platform.h"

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

// Ctrl+Break and the console closing stop the run as Ctrl-C does.
extern "C" void onConsoleStop()
{
    requested.store(SIGINT, std::memory_order_relaxed);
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
    platform::onConsoleStop(onConsoleStop);
}

int stopSignal() { return requested.load(std::memory_order_relaxed); }

void stopIfAsked()
{
    if (const int signal = stopSignal())
        throw Interrupted(signal);
}

}  // namespace zamcv
