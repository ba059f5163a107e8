// ImageFiles: a list of image files as a sequence of frames.
#pragma once

#include "input/FrameSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// The frames of `paths`, in that order, as the input `name`, from the first
// at or after `start` microseconds where given (frame i at i / 10 s). Its
// checkFrames() decodes every file read once, on a few threads.
std::unique_ptr<FrameSource> openImageFiles(std::vector<std::filesystem::path> paths,
                                            std::string name, std::optional<std::int64_t> start,
                                            const StopToken& stop);

}  // namespace zamcv
