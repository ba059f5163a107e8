// VideoTypes: the video layer's error, and times rescaled as FFmpeg does.
#include "VideoTypes.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace zamcv::video {

// The name is kept apart from the message too, so name() gives it back without parsing what().
VideoError::VideoError(const std::string& name, const std::string& problem)
    : std::runtime_error(name + ": " + problem),
      m_name(name)
{
}

// The limit is kept only in the message's text, while the width and height can also be read back
// as numbers.
PixelLimitError::PixelLimitError(const std::string& name, int width, int height, int limit)
    : VideoError(name, std::to_string(width) + "x" + std::to_string(height) +
                           " pixels, more than the limit of " + std::to_string(limit)),
      m_width(width),
      m_height(height)
{
}

std::int64_t ticksOf(std::int64_t microseconds, Rational timeBase)
{
    // FFmpeg's AV_TIME_BASE is a million, so microseconds are already its ticks: 2500000 in a time
    // base of 1/25 comes to 62.5, returned as 63.
    return av_rescale_q(microseconds, AVRational{1, AV_TIME_BASE},
                        AVRational{timeBase.num, timeBase.den});
}

}  // namespace zamcv::video
