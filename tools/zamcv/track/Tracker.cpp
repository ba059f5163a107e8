// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids,
// checked by tracking back unless the check is off.
#include "track/Tracker.h"

#include "track/Elapsed.h"
#include "track/Points.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zamcv {

namespace {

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
      m_width(width),
      m_height(height),
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window, true),
                 optFlowPyramidBuffer(width, height, settings.window, true)}
{
}

void Tracker::detect(const CZamImg8u& frame, FrameResult& result)
{
    const auto begin = Clock::now();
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

std::vector<float> Tracker::roundTripMisses(const CZamImg8u& previous, const CZamImg8u& current,
                                            const CZamPointArray& from, const CZamPointArray& to)
{
    // Tracked back from a copy, so that the forward results stay as they are.
    // Both frames' pyramids, with their derivatives, are read again.
    CZamPointArray start = to;
    CZamPointArray back;
    CZamStatusArray status;
    OptFlowPyrLK(current, previous, start, back, status, m_pyramids.data(), m_settings.window, true);
    std::vector<float> misses(static_cast<std::size_t>(from.GetSize()));
    for (int i = 0; i < from.GetSize(); ++i) {
        const Point& a = from.GetData()[i];
        const Point& b = back.GetData()[i];
        misses[static_cast<std::size_t>(i)] = status.GetData()[i]
            ? std::hypot(a.x - b.x, a.y - b.y)
            : std::numeric_limits<float>::infinity();
    }
    return misses;
}

bool Tracker::inFrame(const Point& at) const
{
    const double x = at.x, y = at.y;
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

bool Tracker::needsDetection() const
{
    const int held = static_cast<int>(m_tracks.size());
    const bool tooFew = m_settings.minPoints > 0 ? held < m_settings.minPoints
                                                 : 2 * held < m_lastDetected;
    const bool due = m_settings.detectEvery > 0 && m_frame % m_settings.detectEvery == 0;
    return held == 0 || tooFew || due;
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
    const auto begin = Clock::now();
    OptFlowPyrLK(previous, current, from, next, status, m_pyramids.data(), m_settings.window,
                 m_pyramidReady);
    std::swap(m_pyramids[0], m_pyramids[1]);
    m_pyramidReady = fillsPyramid;
    const bool checks = m_settings.fbCheckPx > 0;
    std::vector<float> misses(m_tracks.size(), std::numeric_limits<float>::quiet_NaN());
    if (checks && fillsPyramid)
        misses = roundTripMisses(previous, current, from, next);
    result.trackMs = millisecondsSince(begin);
    ++m_frame;

    // A point that is not found is lost; one found outside the frame has left
    // it, whatever the check says; one inside is kept if the check holds.
    std::vector<Track> followed;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const Track& track = m_tracks[i];
        const Point& at = next.GetData()[i];
        if (!status.GetData()[i] || (inFrame(at) && checks && !(misses[i] <= m_settings.fbCheckPx))) {
            result.points.push_back({track.id, track.at, track.at, PointState::lost});
        } else if (!inFrame(at)) {
            result.points.push_back({track.id, track.at, at, PointState::left});
        } else {
            followed.push_back({track.id, at, track.fromStart});
            result.points.push_back({track.id, track.at, at, PointState::tracked, misses[i]});
        }
    }
    m_tracks = std::move(followed);
    result.survivors = static_cast<int>(std::count_if(
        m_tracks.begin(), m_tracks.end(), [](const Track& track) { return track.fromStart; }));

    if (needsDetection())
        detect(current, result);
    return result;
}

}  // namespace zamcv
