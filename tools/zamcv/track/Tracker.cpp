// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids,
// optionally checked by tracking back.
#include "track/Tracker.h"

#include "track/Points.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zamcv {

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

Tracker::Tracker(const TrackSettings& settings, int width, int height)
    : m_settings(settings),
      m_scratch{CZamImg32f(width, height, 1), CZamImg32f(width, height, 1)},
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window),
                 optFlowPyramidBuffer(width, height, settings.window)}
{
}

void Tracker::detect(const CZamImg8u& frame, FrameResult& result)
{
    const auto begin = std::chrono::steady_clock::now();
    const CZamPointArray corners =
        FindCorner(frame, m_settings.quality, m_settings.minDistance, m_settings.refine,
                   m_settings.maxCorners, m_scratch.data());
    std::vector<Point> points = toVector(m_points);
    const std::size_t before = points.size();
    addDistinct(points, toVector(corners), m_settings.minDistance, m_settings.maxCorners);
    m_points = toArray(points);
    result.found = toArray(std::vector<Point>(points.begin() + static_cast<long>(before), points.end()));
    for (std::size_t i = before; i < points.size(); ++i) {
        result.foundIds.push_back(m_nextId);
        m_ids.push_back(m_nextId++);
    }
    m_fromStart.resize(points.size(), false);
    m_lastDetected = m_points.GetSize();
    result.detectionRan = true;
    result.detectMs = millisecondsSince(begin);
}

FrameResult Tracker::start(const CZamImg8u& frame)
{
    FrameResult result;
    detect(frame, result);
    m_fromStart.assign(m_fromStart.size(), true);
    result.survivors = m_points.GetSize();
    return result;
}

std::vector<bool> Tracker::roundTripsHold(const CZamImg8u& previous, const CZamImg8u& current,
                                          const CZamPointArray& from, const CZamPointArray& to)
{
    // Tracked back from a copy, so that the forward results stay as they are.
    CZamPointArray start = to;
    CZamPointArray back;
    CZamStatusArray status;
    OptFlowPyrLK(current, previous, start, back, status, nullptr, m_settings.window, false);
    std::vector<bool> hold(static_cast<std::size_t>(from.GetSize()));
    for (int i = 0; i < from.GetSize(); ++i) {
        const Point& a = from.GetData()[i];
        const Point& b = back.GetData()[i];
        hold[static_cast<std::size_t>(i)] =
            status.GetData()[i] && std::hypot(a.x - b.x, a.y - b.y) <= m_settings.fbCheckPx;
    }
    return hold;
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
    std::swap(m_pyramids[0], m_pyramids[1]);
    m_pyramidReady = fillsPyramid;
    std::vector<bool> kept(static_cast<std::size_t>(m_points.GetSize()), true);
    if (m_settings.fbCheckPx > 0 && fillsPyramid)
        kept = roundTripsHold(previous, current, m_points, next);
    result.trackMs = millisecondsSince(begin);

    std::vector<Point> tracked, origins, lost;
    std::vector<TrackId> ids;
    std::vector<bool> fromStart;
    for (int i = 0; i < m_points.GetSize(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const Point& from = m_points.GetData()[i];
        if (status.GetData()[i] && kept[at]) {
            tracked.push_back(next.GetData()[i]);
            origins.push_back(from);
            ids.push_back(m_ids[at]);
            fromStart.push_back(m_fromStart[at]);
        } else {
            lost.push_back(from);
            result.lostIds.push_back(m_ids[at]);
        }
    }
    result.tracked = toArray(tracked);
    result.trackedIds = ids;
    result.origins = toArray(origins);
    result.lost = toArray(lost);
    result.survivors = static_cast<int>(std::count(fromStart.begin(), fromStart.end(), true));
    m_points = result.tracked;
    m_ids = ids;
    m_fromStart = fromStart;

    if (m_points.GetSize() == 0 || 2 * m_points.GetSize() < m_lastDetected)
        detect(current, result);
    return result;
}

}  // namespace zamcv
