// Decode: image files read as bytes and decoded with OpenCV into frames, and the checks that an
// input path is a file that can be read.
#pragma once

#include "cli/UserError.h"
#include "input/FrameSource.h"

#include <filesystem>
#include <string>

namespace zamcv {

// "640x480".
std::string sizeText(cv::Size size);

// Throws UserError unless `path` is a regular file (a FIFO or device would
// block the reader or never end), naming it.
void checkRegularFile(const std::filesystem::path& path);
// The status of an input path; throws UserError when it is missing or cannot
// be examined (a symbolic-link loop, a folder without permission).
std::filesystem::file_status statusOf(const std::filesystem::path& path);
// Whether `path` is a regular file of a type OpenCV reads. A video file
// of the common containers is told without loading the image codecs.
bool isImageFile(const std::filesystem::path& path);

// The most pixels an input image or frame may have (--max-pixels).
void setMaxPixels(int most);
int maxPixelCount();
// The error for an input `name` of `size`, more pixels than that.
UserError tooManyPixels(const std::string& name, cv::Size size);
// Throws UserError naming `name` and its size when `size` has more pixels
// than that. Image files are checked with the size their header declares,
// before they are decoded.
void checkPixelCount(const std::string& name, cv::Size size);

// An image file's pixels as decoded (grey files one channel, colour ones
// BGR, 8-bit); throws UserError when it is missing, not a regular file,
// unreadable or has more pixels than the limit.
cv::Mat decodeImage(const std::filesystem::path& path);
// The pixels of a decoded picture (1, 3 or 4 channels) as a frame.
Frame toFrame(const cv::Mat& pixels);
// An image file as a frame; throws as decodeImage does.
Frame readImage(const std::filesystem::path& path);

}  // namespace zamcv
