// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids,
// checked by tracking back unless the check is off, then each point aligned,
// the points split across threads (they are independent).
#include "track/Tracker.h"

#include "track/AcrossThreads.h"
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

cv::Mat pixelsOf(const CZamImg8u& image)
{
    return cv::cvarrToMat(image.iplImage());
}

// The frame that alignment reads.
cv::Mat alignedFrameOf(const CZamImg8u& image)
{
    return smoothedForAlignment(pixelsOf(image));
}

cv::Point2d asPoint(const Point& at)
{
    return {at.x, at.y};
}

Point asPoint(const cv::Point2d& at)
{
    return {static_cast<float>(at.x), static_cast<float>(at.y)};
}

// The corners whose templates fit in `frame`, each with its aligned point;
// corners too near the edge or too flat are dropped.
std::vector<std::optional<AlignedPoint>> alignedPoints(const cv::Mat& frame,
                                                       const std::vector<Point>& corners)
{
    std::vector<std::optional<AlignedPoint>> points(corners.size());
    acrossThreads(static_cast<int>(corners.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            points[i] = AlignedPoint::found(frame, asPoint(corners[i]));
    });
    return points;
}

}  // namespace

Tracker::Tracker(const TrackSettings& settings, int width, int height)
    : m_settings(settings),
      m_width(width),
      m_height(height),
      m_pyramids{optFlowPyramidBuffer(width, height, settings.window),
                 optFlowPyramidBuffer(width, height, settings.window)}
{
}

void Tracker::detect(const CZamImg8u& frame, FrameResult& result)
{
    const auto begin = Clock::now();
    const CZamPointArray corners = FindCorner(frame, m_settings.quality, m_settings.minDistance,
                                              m_settings.refine, m_settings.maxCorners, nullptr);
    std::vector<Point> fresh = toVector(corners);
    if (m_settings.align) {
        const cv::Size size(m_width, m_height);
        fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                                   [size](const Point& corner) {
                                       return !fitsIn(identityAt(asPoint(corner)), size);
                                   }),
                    fresh.end());
    }
    std::vector<Point> points = toVector(positionsOf(m_tracks));
    const std::size_t before = points.size();
    addDistinct(points, fresh, m_settings.minDistance, m_settings.maxCorners);
    const std::vector<Point> added(points.begin() + static_cast<std::ptrdiff_t>(before), points.end());
    std::vector<std::optional<AlignedPoint>> aligned(added.size());
    if (m_settings.align)
        aligned = alignedPoints(m_aligning, added);
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (m_settings.align && !aligned[i])
            continue;
        const TrackId id = m_nextId++;
        m_tracks.push_back({id, added[i], false, std::move(aligned[i])});
        result.points.push_back({id, added[i], added[i], PointState::found});
    }
    m_lastDetected = static_cast<int>(m_tracks.size());
    result.detectionRan = true;
    result.detectMs = millisecondsSince(begin);
}

FrameResult Tracker::start(const CZamImg8u& frame)
{
    FrameResult result;
    if (m_settings.align)
        m_aligning = alignedFrameOf(frame);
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
    // The current frame's pyramid, just built, is read again; the previous
    // frame's is built into the buffer that the next frame's will take.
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

template <typename FlowKeeps>
std::vector<AlignedPoint::Step> Tracker::realign(const CZamImg8u& current,
                                                 const CZamPointArray& next, FlowKeeps flowKeeps)
{
    std::vector<AlignedPoint::Step> steps(m_tracks.size());
    m_aligning = alignedFrameOf(current);
    const cv::Mat& frame = m_aligning;
    acrossThreads(static_cast<int>(m_tracks.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            if (flowKeeps(static_cast<std::size_t>(i)))
                steps[i] = m_tracks[i].aligned->follow(frame, asPoint(next.GetData()[i]));
    });
    return steps;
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
    // A point that is not found is lost; one found outside the frame has left
    // it, whatever the check says; one inside is kept if the check holds, and
    // then, with alignment, as its alignment says.
    const auto lostByFlow = [&](std::size_t i) {
        return !status.GetData()[i] ||
               (inFrame(next.GetData()[i]) && checks && !(misses[i] <= m_settings.fbCheckPx));
    };
    const auto flowKeeps = [&](std::size_t i) {
        return !lostByFlow(i) && inFrame(next.GetData()[i]);
    };
    std::vector<AlignedPoint::Step> steps;
    if (m_settings.align)
        steps = realign(current, next, flowKeeps);
    result.trackMs = millisecondsSince(begin);
    ++m_frame;

    std::vector<Track> followed;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        Point at = next.GetData()[i];
        PointState state = lostByFlow(i) ? PointState::lost
                         : !inFrame(at)  ? PointState::left
                                         : PointState::tracked;
        float score = std::numeric_limits<float>::quiet_NaN();
        if (state == PointState::tracked && m_settings.align) {
            const AlignedPoint::Step& step = steps[i];
            state = step.outcome == AlignedPoint::lost   ? PointState::lost
                  : step.outcome == AlignedPoint::left ? PointState::left
                                                       : PointState::tracked;
            at = asPoint(step.at);
            score = static_cast<float>(step.score);
        }
        if (state == PointState::lost) {
            result.points.push_back({track.id, track.at, track.at, PointState::lost});
        } else if (state == PointState::left) {
            result.points.push_back({track.id, track.at, at, PointState::left});
        } else {
            result.points.push_back({track.id, track.at, at, PointState::tracked, misses[i], score});
            followed.push_back({track.id, at, track.fromStart, std::move(track.aligned)});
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
