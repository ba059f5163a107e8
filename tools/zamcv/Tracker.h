// Tracker: corners found once and followed from frame to frame, with the two
// pyramid buffers swapped between frames so that each frame's pyramid is built
// once, and new corners added when too few points are left.
#pragma once

#include <ZamOpenCVTools.h>

#include <array>
#include <vector>

namespace zamcv {

struct TrackSettings
{
    int maxCorners;
    double quality;
    double minDistance;
    int window;  // half-size
    bool refine;
};

// What one frame gave.
struct FrameResult
{
    CZamPointArray tracked;  // the points followed into this frame
    CZamPointArray origins;  // where each tracked point was in the frame before
    CZamPointArray lost;     // where each point lost in this frame was before
    bool detectionRan = false;
    int detected = 0;        // corners added by the detection
    int survivors = 0;       // points followed from the first frame to this one
    double detectMs = 0;
    double trackMs = 0;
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
    // Adds corners of `frame` to the points, keeping them apart.
    int detect(const CZamImg8u& frame);

    TrackSettings m_settings;
    std::array<CZamImg32f, 2> m_scratch;   // FindCorner's eigenvalue and temporary images
    std::array<CZamImg8u, 2> m_pyramids;  // previous frame's, current frame's
    bool m_pyramidReady = false;
    CZamPointArray m_points;
    std::vector<bool> m_fromStart;  // per point: found in the first frame
    int m_lastDetected = 0;         // points held after the last detection
};

}  // namespace zamcv
