// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids.
#include "Tracker.h"

#include "Points.h"

#include <algorithm>
#include <chrono>

namespace zamcv {

namespace {

// The steady clock is not moved by changes to the system time, so a duration cannot come out
// negative.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

// The scratch images and pyramids are made once for this size and reused for every frame.
Tracker::Tracker(const TrackSettings& settings, int width, int height)
    : m_settings(settings),
      m_scratch{CZamImg32f(width, height, 1), CZamImg32f(width, height, 1)},
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window),
                 optFlowPyramidBuffer(width, height, settings.window)}
{
}

// Returns how many corners were added, not how many are held: with 40 points held and 25 added it
// returns 25 and sets m_lastDetected to 65.
int Tracker::detect(const CZamImg8u& frame)
{
    const CZamPointArray corners =
        FindCorner(frame, m_settings.quality, m_settings.minDistance, m_settings.refine,
                   m_settings.maxCorners, m_scratch.data());
    std::vector<Point> points = toVector(m_points);
    const std::size_t before = points.size();
    addDistinct(points, toVector(corners), m_settings.minDistance, m_settings.maxCorners);
    m_points = toArray(points);
    // New entries are marked as not from the first frame while the old flags keep their places,
    // which relies on addDistinct putting new points after those already held.
    m_fromStart.resize(points.size(), false);
    m_lastDetected = m_points.GetSize();
    return static_cast<int>(points.size() - before);
}

FrameResult Tracker::start(const CZamImg8u& frame)
{
    FrameResult result;
    const auto begin = std::chrono::steady_clock::now();
    result.detectionRan = true;
    result.detected = detect(frame);
    result.detectMs = millisecondsSince(begin);
    // detect has just marked these corners false, so this must come after it.
    m_fromStart.assign(m_fromStart.size(), true);
    result.tracked = m_points;
    result.survivors = m_points.GetSize();
    return result;
}

FrameResult Tracker::follow(const CZamImg8u& previous, const CZamImg8u& current)
{
    FrameResult result;
    CZamPointArray next;
    CZamStatusArray status;
    // A call without points leaves the buffers as they were, so only a call
    // with points leaves this frame's pyramid for the next one.
    const bool fillsPyramid = m_points.GetSize() > 0;
    const auto begin = std::chrono::steady_clock::now();
    OptFlowPyrLK(previous, current, m_points, next, status, m_pyramids.data(), m_settings.window,
                 m_pyramidReady);
    result.trackMs = millisecondsSince(begin);
    // The pyramid just built for `current` moves to slot 0, where the next call expects that of
    // its previous frame. `m_pyramidReady` tells that call whether it can be used as it is.
    std::swap(m_pyramids[0], m_pyramids[1]);
    m_pyramidReady = fillsPyramid;

    std::vector<Point> tracked, origins, lost;
    std::vector<bool> fromStart;
    for (int i = 0; i < m_points.GetSize(); ++i) {
        const Point& from = m_points.GetData()[i];
        if (status.GetData()[i]) {
            tracked.push_back(next.GetData()[i]);
            origins.push_back(from);
            // Kept in step with `tracked`, so that flag i still belongs to point i once the lost
            // points are dropped.
            fromStart.push_back(m_fromStart[static_cast<std::size_t>(i)]);
        } else {
            lost.push_back(from);
        }
    }
    result.tracked = toArray(tracked);
    result.origins = toArray(origins);
    result.lost = toArray(lost);
    result.survivors = static_cast<int>(std::count(fromStart.begin(), fromStart.end(), true));
    // Set before any detection, so that new corners join only the points still followed.
    // `result.tracked` stays without them; they appear in the result from the next frame on.
    m_points = result.tracked;
    m_fromStart = fromStart;

    // Detects again when fewer than half of the points held after the last detection are left: of
    // 100, 50 is still enough and 49 is not. The test for zero is needed when that detection left
    // no points, as 0 < 0 would never start another.
    if (m_points.GetSize() == 0 || 2 * m_points.GetSize() < m_lastDetected) {
        const auto detectBegin = std::chrono::steady_clock::now();
        result.detectionRan = true;
        result.detected = detect(current);
        result.detectMs = millisecondsSince(detectBegin);
    }
    return result;
}

}  // namespace zamcv
