// InputFile: the checks that an input path is a file that can be read, and
// whether it is an image or a video.
#pragma once

#include <filesystem>

namespace zamcv {

// Throws UserError unless `path` is a regular file (a FIFO or device would
// block the reader or never end), naming it.
void checkRegularFile(const std::filesystem::path& path);
// The status of an input path; throws UserError when it is missing or cannot
// be examined (a symbolic-link loop, a folder without permission).
std::filesystem::file_status statusOf(const std::filesystem::path& path);
// Whether `path` is a regular file of a type OpenCV reads. A video file
// of the common containers is told without loading the image codecs.
bool isImageFile(const std::filesystem::path& path);
// Whether `path` is a regular file that begins as a video container does
// (AVI, MP4, Matroska ...), told without loading the image codecs.
bool isVideoFile(const std::filesystem::path& path);

}  // namespace zamcv
