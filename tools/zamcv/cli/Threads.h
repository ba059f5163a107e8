// Threads: the run's threads fitted to what the system lets this process
// start (a process limit, an address-space limit), since a thread that
// cannot be made inside OpenCV's pool ends the process.
#pragma once

namespace zamcv {

// How many more threads this process can start now, up to `wanted`: found by
// starting them, and ending them again at once.
int startableThreads(int wanted);

// Lowers OpenCV's thread count, down to none (always none under an
// address-space limit), so that it and the tool's own `ownThreads` can all be
// started; returns false when not even the tool's own fit, and the run must
// be sequential.
bool fitThreads(int ownThreads);

// The threads that draw zamcv track's frames behind the tracking (besides
// its reading-ahead and writing threads): enough for the drawing to keep up
// with the tracking, one for each two cores and one more, from two (which on
// two cores still fill both while the tracking waits) to four.
int drawingThreads();

// zamcv track's tracking threads, after fitThreads: the threads that track
// slices of each frame's points, the tracking thread's included, and whether
// the next frame's pyramid is built on a thread of its own meanwhile.
struct TrackingThreads
{
    int slices = 1;
    bool buildsAhead = false;
};

// The threads of a zamcv track run: all on one thread, or reading ahead and
// drawing and writing behind on threads of their own, and tracking as
// fitTrackingThreads fits it.
struct ThreadPlan
{
    bool sequential = true;
    int drawingThreads = 0;  // 0 when sequential
    TrackingThreads tracking;
};

// Decides a run's plan and fits OpenCV's threads to it (fitThreads,
// fitTrackingThreads): sequential when asked, or when not even the run's own
// threads can be started.
ThreadPlan planTrackThreads(bool sequentialAsked);

// The tracking's threads, after fitThreads. OpenCV's functions run on their
// callers' threads. Slices take up to four threads, leaving a core to the
// reading and the drawing; none on two cores or fewer, in a sequential run,
// and where the process could not start those threads and the codecs' (a few
// a core) besides. A sequential run builds nothing ahead.
TrackingThreads fitTrackingThreads(bool sequential);

}  // namespace zamcv
