// OpenInput: the inputs named on the command line as one frame source.
#pragma once

#include "input/FrameRange.h"
#include "input/FrameSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// How the inputs are read.
struct InputSettings
{
    std::optional<int> startNumber;  // a pattern's first index; else the first of 0 to 4
    FrameRange range;                // the part of the input tracked
    double timeoutSeconds = 0;       // the longest wait for a network input; 0: none
    bool autorotate = true;          // a video's frames turned as its display matrix asks
    StopToken stop;  // ends a file's reading with Interrupted, a live input's as at its end
};

// The frames of a video (a file, or a live input: see LiveInput), of two or
// more image files, of a folder (in natural order: f2 before f10) or of a
// printf-style pattern (frame_%04d.png, see FramePattern). Throws UserError for a missing input or
// one that is not such a sequence, and for any file of a folder or pattern that is not a regular
// file. Only the frames of the range are read.
std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs,
                                        const InputSettings& settings);

// Whether `input`, one input as typed, is read as a video (a file, a file:
// URL or a live input) rather than as image files.
bool isVideoInput(const std::string& input);

// The frames of one input that is not a video: a folder, a frame pattern, or
// one image file (a sequence of one frame). Throws UserError as openFrames.
std::unique_ptr<FrameSource> openImages(const std::string& input, const InputSettings& settings);

}  // namespace zamcv
