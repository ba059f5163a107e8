// TrackDrawing: the annotated frames of zamcv track. Each track has a colour
// of its own that stays with it; its last positions are joined into a trail;
// a point that was lost stays marked for a few frames; a line of text at the
// top left says what the frame held, unless it is turned off.
#pragma once

#include "track/Tracker.h"

#include <opencv2/core.hpp>

#include <deque>
#include <map>
#include <vector>

namespace zamcv {

class TrackDrawing
{
public:
    // Trails of up to `trail` positions, the current one included; 0 draws
    // none. Without `overlay`, no line of text.
    TrackDrawing(int trail, bool overlay);

    // Takes in one frame's result, in frame order from the first frame.
    void add(int frame, const FrameResult& result);
    // The picture of the frame added last, in colour, with what is known of
    // that frame drawn on it. A colour picture that no other image shares
    // (moved in) is drawn on without a copy of its pixels.
    CZamImg8u draw(CZamImg8u picture) const;

private:
    struct Trail
    {
        CvScalar colour;                           // of the track, worked out once
        std::deque<Tmpl2DPoint<float>> positions;  // the current one last
    };
    struct LostMark
    {
        Tmpl2DPoint<float> at;
        int frame;  // the frame in which the point was lost
    };

    void drawTrails(cv::Mat& pixels, int thickness) const;
    void drawOverlay(CZamImg8u& image) const;

    int m_trail;
    bool m_overlay;
    int m_frame = -1;
    std::map<TrackId, Trail> m_trails;  // tracks of this frame
    std::vector<LostMark> m_lost;  // lost in this frame or the few before
    int m_tracked = 0;
    int m_lostNow = 0;
    int m_found = 0;
};

}  // namespace zamcv
