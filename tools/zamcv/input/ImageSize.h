// ImageSize: an image file's width and height read from its header, without
// decoding it, so that a file declaring a huge image is refused before its
// pixels are allocated.
#pragma once

#include <opencv2/core/types.hpp>

#include <filesystem>
#include <optional>

namespace zamcv {

// The size that the header of a PNG, JPEG, BMP or PNM (PBM, PGM, PPM) file
// declares; none for other types, and for a header that cannot be read
// (which the decoder then reports).
std::optional<cv::Size> headerSize(const std::filesystem::path& path);

}  // namespace zamcv
