// WriteBehind: frames written behind the tracking on a thread of their own,
// through a queue of a few frames so that memory stays flat however long the
// run. The frames and their order are those of the single-thread run.
#pragma once

#include "output/Output.h"

#include <memory>

namespace zamcv {

// An output whose frames are written by a thread of its own. A failure to
// write ends the writer, keeps the frames written before it, and is raised by
// the next add() or by finish().
std::unique_ptr<FrameOutput> writeBehind(std::unique_ptr<FrameOutput> output);

}  // namespace zamcv
