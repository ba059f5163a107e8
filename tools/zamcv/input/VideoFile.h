// VideoFile: a video file as a sequence of frames.
#pragma once

#include "input/FrameSource.h"

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>

namespace zamcv {

// The frames of the video at `path`, from the first at or after `start`
// microseconds where given (as ffmpeg's -ss); throws UserError when it is not
// a regular file or cannot be opened as a video.
std::unique_ptr<FrameSource> openVideoFile(const std::filesystem::path& path,
                                           std::optional<std::int64_t> start);

}  // namespace zamcv
