// ReadAhead: frames decoded ahead of the tracking on a thread of their own,
// through a queue of a few frames so that memory stays flat however long the
// input. The frames and their order are those of the single-thread run,
// unless late frames are dropped.
#pragma once

#include "input/FrameSource.h"

#include <memory>

namespace zamcv {

// A source whose frames are read by a thread of its own. What the input is
// (its InputInfo) is taken from `source` before the thread starts. With
// `dropLate`, the reader waits for room in the full queue for a second at
// most; once it has found the queue full that long, tracking has fallen
// behind, and each frame read into the full queue pushes out the oldest one
// waiting, which framesDropped() counts, until a frame finds room at once.
// Without, the reader waits. A file's
// reading ends at a stop request (`stop`); a live source ends there itself.
std::unique_ptr<FrameSource> readAhead(std::unique_ptr<FrameSource> source, bool dropLate,
                                       const StopToken& stop);

}  // namespace zamcv
