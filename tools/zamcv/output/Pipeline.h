// Pipeline: frames decoded ahead of the tracking and written behind it, each
// on a thread of its own, through queues of a few frames so that memory stays
// flat however long the input. The frames and their order are those of the
// single-thread run: only the waiting overlaps.
#pragma once

#include "input/Frames.h"
#include "output/Output.h"

#include <memory>

namespace zamcv {

// A source whose frames are read by a thread of its own. Everything about the
// input is taken from `source` before the thread starts.
std::unique_ptr<FrameSource> readAhead(std::unique_ptr<FrameSource> source);

// An output whose frames are written by a thread of its own; a failure to
// write is raised by the next add() or by finish().
std::unique_ptr<FrameOutput> writeBehind(std::unique_ptr<FrameOutput> output);

}  // namespace zamcv
