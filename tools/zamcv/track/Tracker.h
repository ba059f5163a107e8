// Tracker: corners found once and followed from frame to frame, with the two
// pyramid buffers swapped between frames so that each frame's pyramid (and its
// derivatives) is built once, the next frame's on a thread ahead while this
// one is tracked, the points tracked in slices side by side, each point's
// patch then re-aligned unless alignment is off, and new corners added when
// too few points are left. Every point has a track id: kept while
// it is followed, never given to another point.
#pragma once

#include "detail/SideTask.h"
#include "detail/WorkPool.h"
#include "records/PointRecord.h"
#include "track/AlignedPoint.h"

#include <ZamOpenCVTools.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zamcv {

struct TrackSettings
{
    int maxCorners;
    double quality;
    double minDistance;
    int window;  // half-size
    bool refine;
    double fbCheckPx;  // 0: off; otherwise the largest forward-backward miss kept
    int minPoints;     // re-detect when fewer are held; 0: fewer than half of those after the last
                       // detection
    int detectEvery;   // also re-detect at every frame index divisible by it; 0: never
    int threads = 1;   // that track slices of the points side by side
    bool buildsAhead = false;  // the next frame's pyramid on a thread of its own
    bool align = false;        // each point's patch re-aligned after the flow
};

// What one frame gave.
struct FrameResult
{
    FramePoints points;  // every point of the frame: tracked, lost or found
    bool detectionRan = false;
    int survivors = 0;  // points followed from the first frame to this one
    double detectMs = 0;
    double trackMs = 0;  // forward and, with the check, backward tracking, and alignment
};

class Tracker
{
public:
    Tracker(const TrackSettings& settings, int width, int height);

    // The first frame: corners only. `upcoming`, when given, is the frame
    // that the next call follows the points into: its pyramid is built
    // meanwhile.
    FrameResult start(const CZamImg8u& frame, const CZamImg8u* upcoming = nullptr);
    // Follows the points from `previous`, the frame given last, into `current`.
    FrameResult follow(const CZamImg8u& previous, const CZamImg8u& current,
                       const CZamImg8u* upcoming = nullptr);

private:
    // A point being followed.
    struct Track
    {
        TrackId id;
        Point at;
        bool fromStart;                       // found in the first frame
        std::optional<AlignedPoint> aligned;  // with alignment only
    };

    // Where points went from one frame to another, and whether each was found.
    struct Flow
    {
        std::vector<Point> to;
        std::vector<char> found;
    };

    // Adds the corners of `frame` that keep apart from the points, with new ids.
    void detect(const CZamImg8u& frame, FrameResult& result);
    // Makes pyramid buffer `slot` hold `frame`'s pyramid: the one built ahead,
    // or else built now.
    void hold(std::size_t slot, const CZamImg8u& frame);
    // Starts building `upcoming`'s pyramid into the spare buffer.
    void buildAhead(const CZamImg8u* upcoming);
    // The points `from` tracked from `previous` into `current`, whose pyramids
    // the buffers hold in that order, in slices on the pool.
    Flow track(const CZamImg8u& previous, const CZamImg8u& current, const std::vector<Point>& from);
    // How far each point tracked from `from` to `to` misses its start when
    // tracked back from `current` into `previous`; infinite where that fails.
    std::vector<float> roundTripMisses(const CZamImg8u& previous, const CZamImg8u& current,
                                       const std::vector<Point>& from, const Flow& forward);
    // Each point's alignment into `current` from `to`, its position by the
    // flow, for the points that `flowKeeps`, on the pool.
    template <typename FlowKeeps>
    std::vector<AlignedPoint::Step> realign(const CZamImg8u& current, const std::vector<Point>& to,
                                            FlowKeeps flowKeeps);
    // Calls part(i) for i in [0, count) on the pool, in about even slices.
    void onPool(std::size_t count, std::size_t fewestPerSlice,
                const std::function<void(std::size_t)>& part);
    // Whether `at` lies in the frame: [0, width) x [0, height).
    bool inFrame(const Point& at) const;
    bool needsDetection() const;

    TrackSettings m_settings;
    int m_width;
    int m_height;
    int m_frame = 0;                      // index of the frame given last
    std::array<CZamImg8u, 2> m_pyramids;  // previous frame's, current frame's
    // The frames whose pyramids they hold, sharing their pixels (so that the
    // pixels cannot change meanwhile), where known.
    std::array<std::optional<CZamImg8u>, 2> m_held;
    CZamImg8u m_spare;                      // the next frame's pyramid is built into it
    std::optional<CZamImg8u> m_spareHolds;  // that frame, once its build is posted
    detail::WorkPool m_pool;
    std::optional<detail::SideTask> m_ahead;  // builds into m_spare; ended before it
    cv::Mat m_aligning;           // the frame given last as alignment reads it, with alignment on
    std::vector<Track> m_tracks;  // in increasing id order
    int m_lastDetected = 0;       // points held after the last detection
    TrackId m_nextId = 0;
};

}  // namespace zamcv
