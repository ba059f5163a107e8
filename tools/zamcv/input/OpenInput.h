// OpenInput: the inputs named on the command line as one frame source.
#pragma once

#include "input/FrameSource.h"

#include <memory>
#include <string>
#include <vector>

namespace zamcv {

// The frames of a video file, of two or more image files, of a folder (in
// natural order: f2 before f10) or of a printf-style pattern (frame_%04d.png,
// numbered from 0 or 1 as OpenCV's image-sequence reader reads it). Throws
// UserError for a missing input or one that is not such a sequence.
std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs);

}  // namespace zamcv
