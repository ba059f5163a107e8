// Tracker: FindCorner, then OptFlowPyrLK frame after frame with reused pyramids,
// checked by tracking back unless the check is off, then each point aligned.
// The library's calls only read pyramid buffers that already hold both frames'
// pyramids, so slices of the points are tracked over the same buffers at once;
// the points are aligned in slices too, as each is independent.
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
    // Kept in the order of the tracks: callers match entry i of a result to m_tracks[i] by index
    // alone.
    std::vector<Point> points;
    points.reserve(tracks.size());
    for (const Track& track : tracks)
        points.push_back(track.at);
    return toArray(points);
}

// Points per slice below which a slice costs more to hand out than it saves.
const std::size_t kFewestPerSlice = 32;
// The same for alignment, whose points each cost more, and unevenly.
const std::size_t kFewestAlignedPerSlice = 8;

cv::Mat pixelsOf(const CZamImg8u& image)
{
    // The cv::Mat is a header over the image's own pixels, not a copy, so it must not outlive
    // them.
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

// Narrows alignment's double coordinates to the float ones that tracks and records hold.
Point asPoint(const cv::Point2d& at)
{
    return {static_cast<float>(at.x), static_cast<float>(at.y)};
}

}  // namespace

// The three pyramid buffers are made with the same size and window, so that hold and follow can
// swap them freely instead of copying.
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

// Needs m_aligning to hold this same frame already when alignment is on: start sets it beforehand,
// and follow does so through realign.
void Tracker::detect(const CZamImg8u& frame, FrameResult& result)
{
    const auto begin = Clock::now();
    const CZamPointArray corners = FindCorner(frame, m_settings.quality, m_settings.minDistance,
                                              m_settings.refine, m_settings.maxCorners, nullptr);
    // With alignment, corners too near the edge for their patch are not taken,
    // nor those too flat to align.
    std::vector<Point> fresh = toVector(corners);
    if (m_settings.align) {
        const cv::Size size(m_width, m_height);
        fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                                   [size](const Point& corner) {
                                       return !fitsIn(identityAt(asPoint(corner)), size);
                                   }),
                    fresh.end());
    }
    // The held points go in first, so that whatever lies past `before` afterwards is new. This
    // relies on addDistinct appending without moving the earlier ones.
    std::vector<Point> points = toVector(positionsOf(m_tracks));
    const std::size_t before = points.size();
    addDistinct(points, fresh, m_settings.minDistance, m_settings.maxCorners);
    const std::vector<Point> added(points.begin() + static_cast<std::ptrdiff_t>(before),
                                   points.end());
    // One slot per new corner, so that pool threads write to separate elements; a slot left empty
    // means the corner could not be aligned.
    std::vector<std::optional<AlignedPoint>> aligned(added.size());
    if (m_settings.align)
        onPool(added.size(), kFewestAlignedPerSlice, [&](std::size_t i) {
            aligned[i] = AlignedPoint::found(m_aligning, asPoint(added[i]));
        });
    // Ids are given out here, after the pool is done, so they follow the corners' order and not
    // thread timing, and m_tracks stays in increasing id order. A corner refused by alignment uses
    // up no id: with m_nextId at 40 and the second of three refused, the others get 40 and 41.
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (m_settings.align && !aligned[i])
            continue;
        const TrackId id = m_nextId++;
        m_tracks.push_back({id, added[i], false, std::move(aligned[i])});
        result.points.push_back({id, added[i], added[i], PointState::found});
    }
    // Counts old and new points together; needsDetection compares later frames with it.
    m_lastDetected = static_cast<int>(m_tracks.size());
    result.detectionRan = true;
    result.detectMs = millisecondsSince(begin);
}

FrameResult Tracker::start(const CZamImg8u& frame, const CZamImg8u* upcoming)
{
    FrameResult result;
    hold(0, frame);
    buildAhead(upcoming);
    // Must come before detect, whose alignment of new corners reads m_aligning.
    if (m_settings.align)
        m_aligning = alignedFrameOf(frame);
    detect(frame, result);
    // detect adds every track with fromStart false, so the first frame's are marked here; later
    // detections leave it false, which keeps them out of the survivors.
    for (Track& track : m_tracks)
        track.fromStart = true;
    result.survivors = static_cast<int>(m_tracks.size());
    return result;
}

void Tracker::hold(std::size_t slot, const CZamImg8u& frame)
{
    if (m_ahead) {
        // The job ahead may still be writing into m_spare, so it has to end before the buffer is
        // compared or swapped.
        m_ahead->wait();
        // Frames are told apart by their image pointer, not by their pixels. An equal picture in
        // another image is simply built again.
        if (m_spareHolds && m_spareHolds->iplImage() == frame.iplImage()) {
            // The slot takes the finished pyramid, and its old buffer becomes the spare for the
            // next build. The frame labels swap along, and the reset then lets go of the old
            // frame.
            std::swap(m_pyramids[slot], m_spare);
            std::swap(m_held[slot], m_spareHolds);
            m_spareHolds.reset();
        }
    }
    // True after the swap above, and also for the previous frame, whose pyramid follow left in
    // slot 0.
    if (m_held[slot] && m_held[slot]->iplImage() == frame.iplImage())
        return;
    BuildOptFlowPyramid(frame, m_pyramids[slot], m_settings.window);
    m_held[slot] = frame;
}

void Tracker::buildAhead(const CZamImg8u* upcoming)
{
    if (!m_ahead || !upcoming)
        return;
    // Only one build may use m_spare at a time. follow calls this after hold(1, current), so a
    // pyramid built for the current frame has already been swapped out.
    m_ahead->wait();
    m_spareHolds = *upcoming;
    m_ahead->post(
        [this, frame = *upcoming] { BuildOptFlowPyramid(frame, m_spare, m_settings.window); });
}

Tracker::Flow Tracker::track(const CZamImg8u& previous, const CZamImg8u& current,
                             const std::vector<Point>& from)
{
    // Slices fill separate ranges of these vectors without locking; char gives each flag a byte of
    // its own, which std::vector<bool> would not.
    Flow flow{std::vector<Point>(from.size()), std::vector<char>(from.size())};
    // At least one slice and at most one per thread: with 4 threads, 20 points give 1 slice, 100
    // give 3 and 1000 give 4.
    const std::size_t slices = std::clamp<std::size_t>(from.size() / kFewestPerSlice, 1,
                                                       static_cast<std::size_t>(m_pool.threads()));
    m_pool.run(static_cast<int>(slices), [&](int slice) {
        // Multiplying before dividing leaves no gap or overlap: 100 points in 3 slices split at 0,
        // 33, 66 and 100.
        const std::size_t begin = from.size() * slice / slices;
        const std::size_t end = from.size() * (slice + 1) / slices;
        CZamPointArray points =
            toArray(std::vector<Point>(from.begin() + begin, from.begin() + end));
        CZamPointArray tracked;
        CZamStatusArray status;
        OptFlowPyrLK(previous, current, points, tracked, status, m_pyramids.data(),
                     m_settings.window, true);
        std::copy_n(tracked.GetData(), end - begin, flow.to.begin() + begin);
        std::copy_n(status.GetData(), end - begin, flow.found.begin() + begin);
    });
    return flow;
}

void Tracker::onPool(std::size_t count, std::size_t fewestPerSlice,
                     const std::function<void(std::size_t)>& part)
{
    // More slices than threads, taken in turn, so that slow points even out.
    const std::size_t slices = std::clamp<std::size_t>(
        count / fewestPerSlice, 1, 4 * static_cast<std::size_t>(m_pool.threads()));
    // With 50 points, 8 as the fewest and 2 threads there are 6 slices, below the cap of 8. A
    // count of 0 gives one empty slice, and `part` is not called.
    m_pool.run(static_cast<int>(slices), [&](int slice) {
        const std::size_t end = count * (slice + 1) / slices;
        for (std::size_t i = count * slice / slices; i < end; ++i)
            part(i);
    });
}

template <typename FlowKeeps>
std::vector<AlignedPoint::Step> Tracker::realign(const CZamImg8u& current,
                                                 const std::vector<Point>& to, FlowKeeps flowKeeps)
{
    std::vector<AlignedPoint::Step> steps(m_tracks.size());
    // Replaced even when no tracks are left, because a detection later in the same frame aligns
    // its new corners against it.
    m_aligning = alignedFrameOf(current);
    onPool(m_tracks.size(), kFewestAlignedPerSlice, [&](std::size_t i) {
        // Points the flow did not keep get a default Step, which follow does not read. The
        // `aligned` value is present because detect adds no track without it while alignment is
        // on.
        if (flowKeeps(i))
            steps[i] = m_tracks[i].aligned->follow(m_aligning, asPoint(to[i]));
    });
    return steps;
}

std::vector<float> Tracker::roundTripMisses(const CZamImg8u& previous, const CZamImg8u& current,
                                            const std::vector<Point>& from, const Flow& forward)
{
    // The buffers hold the current frame's pyramid, then the previous one's.
    const Flow back = track(current, previous, forward.to);
    // A point from (10, 20) that comes back to (10.3, 20.4) misses by 0.5; one not found on the
    // way back gets infinity, which no finite limit accepts.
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
    // The far edges are outside: at width 640, x = 639.9 is in and 640 is out. NaN fails the
    // comparisons and counts as outside.
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

bool Tracker::needsDetection() const
{
    const int held = static_cast<int>(m_tracks.size());
    // Without minPoints the limit is half of the last count: after 100 points, 50 are enough and
    // 49 are not.
    const bool tooFew =
        m_settings.minPoints > 0 ? held < m_settings.minPoints : 2 * held < m_lastDetected;
    const bool due = m_settings.detectEvery > 0 && m_frame % m_settings.detectEvery == 0;
    // The test for zero is needed by itself: if the last detection left no points, 0 < 0 would not
    // ask for another.
    return held == 0 || tooFew || due;
}

FrameResult Tracker::follow(const CZamImg8u& previous, const CZamImg8u& current,
                            const CZamImg8u* upcoming)
{
    FrameResult result;
    const std::vector<Point> from = toVector(positionsOf(m_tracks));
    const auto begin = Clock::now();
    // Usually finds the pyramid already in slot 0 from the frame before; a build happens only if
    // `previous` is another image.
    hold(0, previous);
    hold(1, current);
    buildAhead(upcoming);
    Flow next;
    if (!from.empty())
        next = track(previous, current, from);
    // The current frame's pyramid first: the previous one's for the next frame.
    std::swap(m_pyramids[0], m_pyramids[1]);
    // The labels must move with the buffers, or hold would take one frame's pyramid for another's.
    std::swap(m_held[0], m_held[1]);
    const bool checks = m_settings.fbCheckPx > 0;
    // NaN stands for a miss that was not measured, and goes into the records that way when the
    // check is off.
    std::vector<float> misses(m_tracks.size(), std::numeric_limits<float>::quiet_NaN());
    if (checks && !from.empty())
        misses = roundTripMisses(previous, current, from, next);
    // A point that is not found is lost; one found outside the frame has left
    // it, whatever the check says; one inside is kept if the check holds, and
    // then, with alignment, as its alignment says.
    const auto lostByFlow = [&](std::size_t i) {
        // Written as not-within-limit rather than above-limit, so that a NaN miss loses the point
        // too.
        return !next.found[i] ||
               (inFrame(next.to[i]) && checks && !(misses[i] <= m_settings.fbCheckPx));
    };
    const auto flowKeeps = [&](std::size_t i) { return !lostByFlow(i) && inFrame(next.to[i]); };
    std::vector<AlignedPoint::Step> steps;
    if (m_settings.align)
        steps = realign(current, next.to, flowKeeps);
    result.trackMs = millisecondsSince(begin);
    // Advanced before needsDetection, which tests the current frame's index against detectEvery.
    ++m_frame;

    std::vector<Track> followed;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        Point at = next.to[i];
        PointState state = lostByFlow(i)  ? PointState::lost
                           : !inFrame(at) ? PointState::left
                                          : PointState::tracked;
        float score = std::numeric_limits<float>::quiet_NaN();
        // Alignment has the last word on points the flow kept: it can still turn one into lost or
        // left, and its position replaces the flow's.
        if (state == PointState::tracked && m_settings.align) {
            const AlignedPoint::Step& step = steps[i];
            state = step.outcome == AlignedPoint::lost   ? PointState::lost
                    : step.outcome == AlignedPoint::left ? PointState::left
                                                         : PointState::tracked;
            at = asPoint(step.at);
            score = static_cast<float>(step.score);
        }
        if (state == PointState::lost) {
            // A lost point has no new position, so its last known one is given twice.
            result.points.push_back({track.id, track.at, track.at, PointState::lost});
        } else if (state == PointState::left) {
            result.points.push_back({track.id, track.at, at, PointState::left});
        } else {
            result.points.push_back(
                {track.id, track.at, at, PointState::tracked, misses[i], score});
            // The alignment state moves on with the track, and appending in order keeps the ids
            // increasing.
            followed.push_back({track.id, at, track.fromStart, std::move(track.aligned)});
        }
    }
    m_tracks = std::move(followed);
    result.survivors = static_cast<int>(std::count_if(
        m_tracks.begin(), m_tracks.end(), [](const Track& track) { return track.fromStart; }));

    // Runs once m_tracks holds only the points still followed, so that lost ones neither count
    // towards the limit nor keep new corners away.
    if (needsDetection())
        detect(current, result);
    return result;
}

}  // namespace zamcv
