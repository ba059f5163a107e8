// ErrorMeter: each tracked point's `at` against SceneMotion's image of its `from`.
#include "track/ErrorMeter.h"

#include "input/SceneMotion.h"

#include <algorithm>
#include <cmath>

namespace zamcv {

double ErrorMeter::measure(int frame, const FramePoints& points)
{
    double total = 0;
    long long measured = 0;
    for (const PointRecord& point : points) {
        if (point.state != PointState::tracked)
            continue;
        // The truth starts from the point's own `from`, so the distance is the error of this one
        // step, not drift built up over earlier frames.
        const cv::Point2f truth =
            SceneMotion::truePosition(frame, cv::Point2f(point.from.x, point.from.y));
        const double distance = std::hypot(point.at.x - truth.x, point.at.y - truth.y);
        total += distance;
        ++measured;
        m_max = std::max(m_max, distance);
    }
    m_total += total;
    m_points += measured;
    return measured ? total / static_cast<double>(measured) : std::nan("");
}

TrackingError ErrorMeter::error() const
{
    // Each point weighs the same, not each frame: one point off by 4 px and three exact ones in
    // another frame average 1 px, not 2.
    return {m_points ? m_total / static_cast<double>(m_points) : 0, m_max, m_points};
}

}  // namespace zamcv
