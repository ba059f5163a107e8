// PixelLimit: the most pixels an input image or frame may have
// (--max-pixels), so that a file declaring a huge image is refused before
// its pixels are allocated.
#pragma once

#include "detail/UserError.h"

#include <opencv2/core/types.hpp>

#include <string>

namespace zamcv {

constexpr int defaultMaxPixels = 100000000;

// "640x480".
std::string sizeText(cv::Size size);

// Sets the limit for the rest of the process.
void setMaxPixels(int most);
int maxPixelCount();
// Throws UserError naming `name` and its size when `size` has more pixels
// than the limit. Image files are checked with the size their header
// declares, before they are decoded.
void checkPixelCount(const std::string& name, cv::Size size);
// The error for an input `name` of `size`, more pixels than the limit.
UserError tooManyPixels(const std::string& name, cv::Size size);

}  // namespace zamcv
