// Threads: the probe of how many threads can be started, and OpenCV's share.
#include "cli/Threads.h"

#include "cli/Process.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zamcv {

namespace {

// Threads that track slices of a frame's points, the tracking thread's
// included: past four, handing out the slices costs more than they save.
const int kSliceThreads = 4;

}  // namespace

int startableThreads(int wanted)
{
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> started;
    try {
        while (static_cast<int>(started.size()) < wanted)
            started.emplace_back([&] {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return done; });
            });
    } catch (const std::system_error&) {
        // The limit: what started so far is the answer.
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    released.notify_all();
    for (std::thread& thread : started)
        thread.join();
    return static_cast<int>(started.size());
}

bool fitThreads(int ownThreads)
{
    // OpenCV's pool starts its threads later, when memory may have run short,
    // and a thread it cannot start ends the process.
    if (platform::addressSpaceLimited())
        cv::setNumThreads(0);
    const int opencv = cv::getNumThreads();
    // One to spare, for a library that starts a helper of its own.
    const int wanted = ownThreads + opencv + 1;
    const int startable = startableThreads(wanted);
    if (startable == wanted)
        return true;
    const int left = startable - ownThreads - 1;
    // A pool of one is no pool: 0 runs OpenCV's functions on the calling thread.
    cv::setNumThreads(left >= 2 ? left : 0);
    return startable >= ownThreads;
}

int drawingThreads()
{
    return std::clamp(cv::getNumberOfCPUs() / 2 + 1, 2, 4);
}

ThreadPlan planTrackThreads(bool sequentialAsked)
{
    // Reading ahead and writing, besides the drawing threads.
    const bool fits = fitThreads(sequentialAsked ? 0 : 2 + drawingThreads());
    ThreadPlan plan;
    plan.sequential = sequentialAsked || !fits;
    plan.drawingThreads = plan.sequential ? 0 : drawingThreads();
    plan.tracking = fitTrackingThreads(plan.sequential);
    return plan;
}

TrackingThreads fitTrackingThreads(bool sequential)
{
    // Never more than fitThreads left OpenCV. OpenCV's own pool waits for
    // work by spinning, so its loops run on their callers' threads and the
    // tracking's slices on the tool's pool, which sleeps between frames.
    const int cores = cv::getNumberOfCPUs();
    const int slices = std::min({kSliceThreads, cores - 1, cv::getNumThreads()});
    cv::setNumThreads(0);
    if (sequential)
        return {1, false};
    // Decoding, converting and encoding start up to about four a core
    // (libx264 one and a half, with its look-ahead), and our own: reading
    // ahead, drawing, writing and building the next pyramid.
    const int codecs = 4 * cores + 3 + drawingThreads();
    const bool ahead = startableThreads(1 + codecs) == 1 + codecs;
    const bool pool = ahead && slices >= 2 && startableThreads(slices + codecs) == slices + codecs;
    return {pool ? slices : 1, ahead};
}

}  // namespace zamcv
