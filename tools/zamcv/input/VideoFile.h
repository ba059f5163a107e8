// VideoFile: a video file as a sequence of frames.
#pragma once

#include "input/FrameSource.h"

#include <filesystem>
#include <memory>

namespace zamcv {

// The frames of the video at `path`; throws UserError when it is not a
// regular file or cannot be opened as a video.
std::unique_ptr<FrameSource> openVideoFile(const std::filesystem::path& path);

}  // namespace zamcv
