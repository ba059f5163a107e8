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

// The positions of the tracks, for the library's calls.
template <class Track>
CZamPointArray positionsOf(const std::vector<Track>& tracks)
{
    std::vector<Point> points;
    points.reserve(tracks.size());
    for (const Track& track : tracks)
        points.push_back(track.at);
    return toArray(points);
}

}  // namespace

Tracker::Tracker(const TrackSettings& settings, int width, int height)
    : m_settings(settings),
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window),
                 optFlowPyramidBuffer(width, height, settings.window)}
{
}

void Tracker::detect(const CZamImg8u& frame, FrameResult& result)
{
    const auto begin = std::chrono::steady_clock::now();
    const CZamPointArray corners = FindCorner(frame, m_settings.quality, m_settings.minDistance,
                                              m_settings.refine, m_settings.maxCorners, nullptr);
    std::vector<Point> points = toVector(positionsOf(m_tracks));
    const std::size_t before = points.size();
    addDistinct(points, toVector(corners), m_settings.minDistance, m_settings.maxCorners);
    for (std::size_t i = before; i < points.size(); ++i) {
        const TrackId id = m_nextId++;
        m_tracks.push_back({id, points[i], false});
        result.points.push_back({id, points[i], points[i], PointState::found});
    }
    m_lastDetected = static_cast<int>(m_tracks.size());
    result.detectionRan = true;
    result.detectMs = millisecondsSince(begin);
}

FrameResult Tracker::start(const CZamImg8u& frame)
{
    FrameResult result;
    detect(frame, result);
    for (Track& track : m_tracks)
        track.fromStart = true;
    result.survivors = static_cast<int>(m_tracks.size());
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
    CZamPointArray from = positionsOf(m_tracks);
    CZamPointArray next;
    CZamStatusArray status;
    // A call without points leaves the buffers as they were, so only a call
    // with points leaves this frame's pyramid for the next one.
    const bool fillsPyramid = from.GetSize() > 0;
    const auto begin = std::chrono::steady_clock::now();
    OptFlowPyrLK(previous, current, from, next, status, m_pyramids.data(), m_settings.window,
                 m_pyramidReady);
    std::swap(m_pyramids[0], m_pyramids[1]);
    m_pyramidReady = fillsPyramid;
    std::vector<bool> kept(m_tracks.size(), true);
    if (m_settings.fbCheckPx > 0 && fillsPyramid)
        kept = roundTripsHold(previous, current, from, next);
    result.trackMs = millisecondsSince(begin);

    std::vector<Track> followed;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const Track& track = m_tracks[i];
        if (status.GetData()[i] && kept[i]) {
            const Point& at = next.GetData()[i];
            followed.push_back({track.id, at, track.fromStart});
            result.points.push_back({track.id, track.at, at, PointState::tracked});
        } else {
            result.points.push_back({track.id, track.at, track.at, PointState::lost});
        }
    }
    m_tracks = std::move(followed);
    result.survivors = static_cast<int>(std::count_if(
        m_tracks.begin(), m_tracks.end(), [](const Track& track) { return track.fromStart; }));

    const int held = static_cast<int>(m_tracks.size());
    if (held == 0 || 2 * held < m_lastDetected)
        detect(current, result);
    return result;
}

}  // namespace zamcv
