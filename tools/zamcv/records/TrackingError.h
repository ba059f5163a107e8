// TrackingError: how far the tracked points of the built-in sequence are
// from where its known motion took them, over every tracked point of every
// frame. The track loop measures it; the summary and the report show it.
#pragma once

namespace zamcv {

struct TrackingError
{
    double meanPx = 0;
    double maxPx = 0;
    long long points = 0;
};

}  // namespace zamcv
