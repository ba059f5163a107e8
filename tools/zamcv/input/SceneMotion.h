// SceneMotion: the known motion of the built-in sequence, a textured scene
// panned and turned a little every frame, so that tracked points can be
// checked against the truth.
#pragma once

#include <opencv2/core.hpp>

namespace zamcv {

class SceneMotion
{
public:
    static const cv::Size frameSize;
    static const int frames;
    // Texture beyond the frame on every side, so that no frame shows its edge.
    static const int margin;

    // Maps texture coordinates to the coordinates of frame `frame`.
    static cv::Matx33d warp(int frame);
    // Where the scene point seen at `point` in frame `frame` - 1 is seen in
    // frame `frame`.
    static cv::Point2f truePosition(int frame, cv::Point2f point);
};

}  // namespace zamcv
