// Url: the scheme table and the masking of credentials.
#include "Url.h"

namespace zamcv::video {

namespace {

// Containers a stream is sent in. Playlists (hls, concat, ...) are left out:
// they would make FFmpeg open further URLs that the stream names.
const char* const streamFormats = "matroska,mov,avi,mpegts,flv,mjpeg,mpjpeg,h264,hevc,nut,ivf";

// A redirect may move between http and https; TLS runs over TCP.
const UrlScheme schemes[] = {
    {"http://", "http,https,tls,tcp", streamFormats},
    {"https://", "http,https,tls,tcp", streamFormats},
    {"rtsp://", "rtsp,rtp,udp,tcp", "rtsp"},
    {"udp://", "udp", streamFormats},
    {"tcp://", "tcp", streamFormats},
};

}  // namespace

const UrlScheme* urlSchemeOf(const std::string& input)
{
    for (const UrlScheme& scheme : schemes)
        if (input.rfind(scheme.prefix, 0) == 0)
            return &scheme;
    return nullptr;
}

std::string maskedUrl(const std::string& url)
{
    const std::size_t start = url.find("://");
    if (start == std::string::npos)
        return url;
    const std::size_t authority = start + 3;
    const std::size_t end = url.find_first_of("/?#", authority);
    const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < authority)
        return url;
    const std::size_t colon = url.find(':', authority);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace zamcv::video
