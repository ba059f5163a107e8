// TrackDrawing: the annotated frames of zamcv track. Each track has a colour
// of its own that stays with it; its last positions are joined into a trail;
// a point that was lost stays marked for a few frames; a line of text at the
// top left says what the frame held, unless it is turned off. What a frame
// shows is worked out in frame order (TrackDrawing, cheap) and kept as a value
// (FrameMarks), which any thread can then draw, several frames at once.
//
//   TrackDrawing drawing(trail, overlay);
//   for (each frame, in order)
//       marks.push_back(drawing.add(index, result));
//   // on any thread:
//   CZamImg8u picture = marks[i].draw(std::move(frame_i));
#pragma once

#include "track/Tracker.h"

#include <opencv2/core.hpp>

#include <deque>
#include <map>
#include <vector>

namespace zamcv {

// What is drawn on one frame. Never changed once made, so that frames can be
// drawn on several threads while later frames are worked out.
class FrameMarks
{
public:
    // The picture in colour with the frame's marks drawn on it. A colour
    // picture that no other image shares (moved in) is drawn on without a
    // copy of its pixels.
    CZamImg8u draw(CZamImg8u picture) const;

private:
    friend class TrackDrawing;

    struct Track
    {
        CvScalar colour;
        std::vector<Tmpl2DPoint<float>> trail;  // its last positions, the current one last
    };

    void drawTrails(cv::Mat& pixels, int thickness) const;
    void drawOverlay(CZamImg8u& image) const;

    std::vector<Track> m_tracks;  // the tracks of this frame, by id
    std::vector<Point> m_lost;    // lost in this frame or the few before
    bool m_overlay = false;
    int m_frame = 0;
    int m_tracked = 0;
    int m_lostNow = 0;
    int m_found = 0;
};

class TrackDrawing
{
public:
    // Trails of up to `trail` positions, the current one included; 0 draws
    // none. Without `overlay`, no line of text.
    TrackDrawing(int trail, bool overlay);

    // Takes in one frame's result, in frame order from the first frame, and
    // gives what that frame shows.
    FrameMarks add(int frame, const FrameResult& result);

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

    FrameMarks marks(int frame, const FrameResult& result) const;

    int m_trail;
    bool m_overlay;
    std::map<TrackId, Trail> m_trails;  // tracks of the frame added last
    std::vector<LostMark> m_lost;       // lost in that frame or the few before
};

}  // namespace zamcv
