// Decode: image files read as bytes and decoded with OpenCV into frames.
#pragma once

#include "input/FrameSource.h"

#include <filesystem>
#include <string>

namespace zamcv {

// An image file's pixels as decoded (grey files one channel, colour ones
// BGR, 8-bit); throws UserError when it is missing, not a regular file,
// unreadable or has more pixels than the limit.
cv::Mat decodeImage(const std::filesystem::path& path);
// The pixels of a decoded picture (1, 3 or 4 channels) as a frame.
Frame toFrame(const cv::Mat& pixels);
// An image file as a frame; throws as decodeImage does.
Frame readImage(const std::filesystem::path& path);

}  // namespace zamcv
