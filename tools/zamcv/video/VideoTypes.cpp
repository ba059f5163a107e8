// VideoTypes: the video layer's error.
#include "VideoTypes.h"

namespace zamcv::video {

VideoError::VideoError(const std::string& name, const std::string& problem)
    : std::runtime_error(name + ": " + problem), m_name(name)
{
}

}  // namespace zamcv::video
