// FfmpegVersion: the FFmpeg that the video layer runs with, for --version.
#pragma once

#include <string>

namespace zamcv::video {

// "FFmpeg RELEASE (libavformat A.B.C, libavcodec ...)": the release the
// libraries were built from, and each library's version as loaded.
std::string ffmpegVersion();

}  // namespace zamcv::video
