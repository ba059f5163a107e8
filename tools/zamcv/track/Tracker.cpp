// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids,
// checked by tracking back unless the check is off. The library's calls only
// read pyramid buffers that already hold both frames' pyramids, so slices of
// the points are tracked over the same buffers at once.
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

// Points per slice below which a slice costs more to hand out than it saves.
const std::size_t kFewestPerSlice = 32;

}  // namespace

Tracker::Tracker(const TrackSettings& settings, int width, int height)
    : m_settings(settings),
      m_width(width),
      m_height(height),
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window, true),
                 optFlowPyramidBuffer(width, height, settings.window, true)},
      m_spare(optFlowPyramidBuffer(width, height, settings.window, true)),
      m_pool(settings.threads)
{
    if (settings.buildsAhead)
        m_ahead.emplace();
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

FrameResult Tracker::start(const CZamImg8u& frame, const CZamImg8u* upcoming)
{
    FrameResult result;
    hold(0, frame);
    buildAhead(upcoming);
    detect(frame, result);
    for (Track& track : m_tracks)
        track.fromStart = true;
    result.survivors = static_cast<int>(m_tracks.size());
    return result;
}

void Tracker::hold(std::size_t slot, const CZamImg8u& frame)
{
    if (m_ahead) {
        m_ahead->wait();
        if (m_spareHolds && m_spareHolds->iplImage() == frame.iplImage()) {
            std::swap(m_pyramids[slot], m_spare);
            std::swap(m_held[slot], m_spareHolds);
            m_spareHolds.reset();
        }
    }
    if (m_held[slot] && m_held[slot]->iplImage() == frame.iplImage())
        return;
    BuildOptFlowPyramid(frame, m_pyramids[slot], m_settings.window);
    m_held[slot] = frame;
}

void Tracker::buildAhead(const CZamImg8u* upcoming)
{
    if (!m_ahead || !upcoming)
        return;
    m_ahead->wait();
    m_spareHolds = *upcoming;
    m_ahead->post([this, frame = *upcoming] {
        BuildOptFlowPyramid(frame, m_spare, m_settings.window);
    });
}

Tracker::Flow Tracker::track(const CZamImg8u& previous, const CZamImg8u& current,
                             const std::vector<Point>& from)
{
    Flow flow{std::vector<Point>(from.size()), std::vector<char>(from.size())};
    const std::size_t slices = std::clamp<std::size_t>(
        from.size() / kFewestPerSlice, 1, static_cast<std::size_t>(m_pool.threads()));
    m_pool.run(static_cast<int>(slices), [&](int slice) {
        const std::size_t begin = from.size() * slice / slices;
        const std::size_t end = from.size() * (slice + 1) / slices;
        CZamPointArray points = toArray(std::vector<Point>(from.begin() + begin, from.begin() + end));
        CZamPointArray tracked;
        CZamStatusArray status;
        OptFlowPyrLK(previous, current, points, tracked, status, m_pyramids.data(),
                     m_settings.window, true);
        std::copy_n(tracked.GetData(), end - begin, flow.to.begin() + begin);
        std::copy_n(status.GetData(), end - begin, flow.found.begin() + begin);
    });
    return flow;
}

std::vector<float> Tracker::roundTripMisses(const CZamImg8u& previous, const CZamImg8u& current,
                                            const std::vector<Point>& from, const Flow& forward)
{
    // The buffers hold the current frame's pyramid, then the previous one's.
    const Flow back = track(current, previous, forward.to);
    std::vector<float> misses(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Point& a = from[i];
        const Point& b = back.to[i];
        misses[i] = back.found[i] ? std::hypot(a.x - b.x, a.y - b.y)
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

FrameResult Tracker::follow(const CZamImg8u& previous, const CZamImg8u& current,
                            const CZamImg8u* upcoming)
{
    FrameResult result;
    const std::vector<Point> from = toVector(positionsOf(m_tracks));
    const auto begin = Clock::now();
    hold(0, previous);
    hold(1, current);
    buildAhead(upcoming);
    Flow next;
    if (!from.empty())
        next = track(previous, current, from);
    // The current frame's pyramid first: the previous one's for the next frame.
    std::swap(m_pyramids[0], m_pyramids[1]);
    std::swap(m_held[0], m_held[1]);
    const bool checks = m_settings.fbCheckPx > 0;
    std::vector<float> misses(m_tracks.size(), std::numeric_limits<float>::quiet_NaN());
    if (checks && !from.empty())
        misses = roundTripMisses(previous, current, from, next);
    result.trackMs = millisecondsSince(begin);
    ++m_frame;

    // A point that is not found is lost; one found outside the frame has left
    // it, whatever the check says; one inside is kept if the check holds.
    std::vector<Track> followed;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const Track& track = m_tracks[i];
        const Point& at = next.to[i];
        if (!next.found[i] || (inFrame(at) && checks && !(misses[i] <= m_settings.fbCheckPx))) {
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
