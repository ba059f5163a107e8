// Tracker: corners found once and followed from frame to frame, with the two
// pyramid buffers swapped between frames so that each frame's pyramid is built
// once, and new corners added when too few points are left. Every point has a
// track id: kept while it is followed, never given to another point.
#pragma once

#include "records/PointRecord.h"

#include <ZamOpenCVTools.h>

#include <array>
#include <vector>

namespace zamcv {

struct TrackSettings
{
    int maxCorners;
    double quality;
    double minDistance;
    int window;       // half-size
    bool refine;
    double fbCheckPx;  // 0: off; otherwise the largest forward-backward miss kept
    int minPoints;     // re-detect when fewer are held; 0: fewer than half of those after the last detection
    int detectEvery;   // also re-detect at every frame index divisible by it; 0: never
};

// What one frame gave.
struct FrameResult
{
    FramePoints points;      // every point of the frame: tracked, lost or found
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
    // A point being followed.
    struct Track
    {
        TrackId id;
        Point at;
        bool fromStart;  // found in the first frame
    };

    // Adds the corners of `frame` that keep apart from the points, with new ids.
    void detect(const CZamImg8u& frame, FrameResult& result);
    // How far each point tracked from `from` to `to` misses its start when
    // tracked back from `current` into `previous`; infinite where that fails.
    std::vector<float> roundTripMisses(const CZamImg8u& previous, const CZamImg8u& current,
                                       const CZamPointArray& from, const CZamPointArray& to);
    // Whether `at` lies in the frame: [0, width) x [0, height).
    bool inFrame(const Point& at) const;
    bool needsDetection() const;

    TrackSettings m_settings;
    int m_width;
    int m_height;
    int m_frame = 0;  // index of the frame given last
    std::array<CZamImg8u, 2> m_pyramids;  // previous frame's, current frame's
    bool m_pyramidReady = false;
    std::vector<Track> m_tracks;  // in increasing id order
    int m_lastDetected = 0;       // points held after the last detection
    TrackId m_nextId = 0;
};

}  // namespace zamcv
