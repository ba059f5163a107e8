// Url: the network URLs a VideoReader opens, each scheme with the protocols
// and containers FFmpeg may use for it, and a URL as it may be shown.
//
//   if (const zamcv::video::UrlScheme* scheme = zamcv::video::urlSchemeOf(input))
//       reader = zamcv::video::VideoReader::url(input, live);  // only scheme->protocols
//   printError(zamcv::video::maskedUrl(input) + ": ...");      // never user:pass@
#pragma once

#include <string>

namespace zamcv::video {

struct UrlScheme
{
    const char* prefix;     // "http://", as the URL starts
    const char* protocols;  // FFmpeg's protocol_whitelist for it
    const char* formats;    // its format_whitelist
};

// The scheme `input` starts with as written (lower case, with its "//"), or
// null when it is not a network URL: anything else is a file name.
const UrlScheme* urlSchemeOf(const std::string& input);

// `url` with the password of a "user:pass@" part replaced by "***".
std::string maskedUrl(const std::string& url);

}  // namespace zamcv::video
