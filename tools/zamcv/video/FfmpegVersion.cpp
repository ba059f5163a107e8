// FfmpegVersion: the release and library versions of the FFmpeg loaded.
#include "FfmpegVersion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
#ifdef ZAMCV_HAVE_AVDEVICE
#include <libavdevice/avdevice.h>
#endif
}

namespace zamcv::video {

namespace {

// "NAME MAJOR.MINOR.MICRO" of a version as FFmpeg's *_version() give it.
std::string library(const char* name, unsigned version)
{
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string ffmpegVersion()
{
    std::string text = std::string("FFmpeg ") + av_version_info() + " (" +
                       library("libavformat", avformat_version()) + ", " +
                       library("libavcodec", avcodec_version()) + ", " +
                       library("libswscale", swscale_version()) + ", " +
                       library("libavutil", avutil_version());
#ifdef ZAMCV_HAVE_AVDEVICE
    text += ", " + library("libavdevice", avdevice_version());
#endif
    return text + ")";
}

}  // namespace zamcv::video
