// BuiltInScene: the built-in sequence of zamcv track, a textured scene rendered under
// a known motion so that tracked points can be checked against the truth.
#pragma once

#include "input/Frames.h"

namespace zamcv {

class BuiltInScene : public FrameSource
{
public:
    BuiltInScene();

    int expectedFrames() const override;
    std::string description() const override;
    std::vector<std::filesystem::path> files() const override { return {}; }

    // Where the scene point seen at `point` in frame `frame` - 1 is seen in
    // frame `frame`.
    cv::Point2f truePosition(int frame, cv::Point2f point) const;

protected:
    std::optional<Frame> readFrame() override;
    std::string lastFrameName() const override;

private:
    // Maps texture coordinates to the coordinates of frame `frame`.
    cv::Matx33d motion(int frame) const;

    cv::Mat m_texture;
    int m_next = 0;
};

}  // namespace zamcv
