// VideoFile: a video as a sequence of frames: a file, also named as a file:
// URL, or a live input (standard input, a network URL, a camera).
#pragma once

#include "input/FrameSource.h"

#include <VideoReader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zamcv {

// Whether `input` as typed is a video file named as a file: URL.
bool isFileUrl(const std::string& input);

// The reader of the video `input` names as typed (see LiveInput for the live
// ones); a live network input waits at most `timeoutSeconds` for data.
// Throws UserError when a file is not a regular file, or when the input
// cannot be opened as a video. Its frames are turned as its display matrix
// asks unless `autorotate` is false.
video::VideoReader openVideoReader(const std::string& input, double timeoutSeconds,
                                   const StopToken& stop, bool autorotate = true);

// The frames of that video, from the first at or after `start` microseconds
// where given (as ffmpeg's -ss). A live one ends at a stop request (`stop`),
// as at its end.
std::unique_ptr<FrameSource> openVideo(const std::string& input, double timeoutSeconds,
                                       std::optional<std::int64_t> start, const StopToken& stop,
                                       bool autorotate = true);

}  // namespace zamcv
