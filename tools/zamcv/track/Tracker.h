// Tracker: corners found once and followed from frame to frame, with the two
// pyramid buffers swapped between frames so that each frame's pyramid is built
// once, and new corners added when too few points are left. Every point has a
// track id: kept while it is followed, never given to another point.
#pragma once

#include <ZamOpenCVTools.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zamcv {

typedef std::int64_t TrackId;

struct TrackSettings
{
    int maxCorners;
    double quality;
    double minDistance;
    int window;       // half-size
    bool refine;
    double fbCheckPx;  // 0: off; otherwise the largest forward-backward miss kept
};

// What one frame gave. Each point list is in increasing id order, with its
// ids beside it.
struct FrameResult
{
    CZamPointArray tracked;  // the points followed into this frame
    std::vector<TrackId> trackedIds;
    CZamPointArray origins;  // where each tracked point was in the frame before
    CZamPointArray lost;     // where each point lost in this frame was before
    std::vector<TrackId> lostIds;
    CZamPointArray found;    // corners added by this frame's detection
    std::vector<TrackId> foundIds;
    bool detectionRan = false;
    int survivors = 0;       // points followed from the first frame to this one
    double detectMs = 0;
    double trackMs = 0;      // forward and, with the check, backward tracking
};

class Tracker
{
public:
    Tracker(const TrackSettings& settings, int width, int height);

    // The first frame: corners only.
    FrameResult start(const CZamImg8u& frame);
    // Follows the points from `previous`, the frame given last, into `current`.
    FrameResult follow(const CZamImg8u& previous, const CZamImg8u& current);

private:
    // Adds the corners of `frame` that keep apart from the points, with new ids.
    void detect(const CZamImg8u& frame, FrameResult& result);
    // Whether each point tracked from `from` to `to` comes back to within
    // the check's distance when tracked from `current` into `previous`.
    std::vector<bool> roundTripsHold(const CZamImg8u& previous, const CZamImg8u& current,
                                     const CZamPointArray& from, const CZamPointArray& to);

    TrackSettings m_settings;
    std::array<CZamImg32f, 2> m_scratch;   // FindCorner's eigenvalue and temporary images
    std::array<CZamImg8u, 2> m_pyramids;  // previous frame's, current frame's
    bool m_pyramidReady = false;
    CZamPointArray m_points;
    std::vector<TrackId> m_ids;     // per point
    std::vector<bool> m_fromStart;  // per point: found in the first frame
    int m_lastDetected = 0;         // points held after the last detection
    TrackId m_nextId = 0;
};

}  // namespace zamcv
