// ErrorMeter: how far the tracked points of the built-in sequence are from
// where its known motion took them.
#pragma once

#include "records/PointRecord.h"
#include "records/TrackingError.h"

namespace zamcv {

class ErrorMeter
{
public:
    // Takes in the points tracked into frame `frame` of the built-in sequence;
    // returns their mean distance, NaN when none was tracked.
    double measure(int frame, const FramePoints& points);
    TrackingError error() const;

private:
    double m_total = 0;
    double m_max = 0;
    long long m_points = 0;
};

}  // namespace zamcv
