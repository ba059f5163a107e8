// ImageFiles: a list of image files as a sequence of frames.
#pragma once

#include "input/FrameSource.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zamcv {

// The frames of `paths`, in that order, as the input `name`. Its checkFrames()
// decodes every file once, on a few threads.
std::unique_ptr<FrameSource> openImageFiles(std::vector<std::filesystem::path> paths,
                                            std::string name);

}  // namespace zamcv
