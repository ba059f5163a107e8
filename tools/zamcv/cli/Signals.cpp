// Signals: the handlers record the signal and restore the default action, so a
// second Ctrl-C ends a run that does not reach its next frame.
#include "cli/Signals.h"

#include "cli/Process.h"

#include <atomic>
#include <csignal>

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

}  // namespace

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

int stopSignal()
{
    return requested.load(std::memory_order_relaxed);
}

void stopIfAsked()
{
    if (const int signal = stopSignal())
        throw Interrupted(signal);
}

StopToken signalStop()
{
    return StopToken(stopSignal);
}

}  // namespace zamcv
