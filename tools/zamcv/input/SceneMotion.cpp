// SceneMotion: a pan and a small turn about the frame's centre per frame.
#include "input/SceneMotion.h"

#include <opencv2/imgproc.hpp>

namespace zamcv {

const cv::Size SceneMotion::frameSize(640, 480);
const int SceneMotion::frames = 30;
const int SceneMotion::margin = 120;

namespace {

// Per frame: a shift in pixels and a turn about the frame's centre in degrees.
const cv::Point2d shiftPerFrame(1.25, 0.5);
const double turnPerFrame = 0.25;

cv::Matx33d translation(cv::Point2d by)
{
    return {1, 0, by.x, 0, 1, by.y, 0, 0, 1};
}

cv::Matx33d turnAboutCentre(double degrees)
{
    const cv::Matx23d turn =
        cv::getRotationMatrix2D(cv::Point2f(SceneMotion::frameSize) * 0.5f, degrees, 1.0);
    return {turn(0, 0), turn(0, 1), turn(0, 2), turn(1, 0), turn(1, 1), turn(1, 2), 0, 0, 1};
}

}  // namespace

cv::Matx33d SceneMotion::warp(int frame)
{
    return translation(shiftPerFrame * frame) * turnAboutCentre(turnPerFrame * frame) *
           translation(cv::Point2d(-margin, -margin));
}

cv::Point2f SceneMotion::truePosition(int frame, cv::Point2f point)
{
    const cv::Vec3d moved = warp(frame) * warp(frame - 1).inv() * cv::Vec3d(point.x, point.y, 1);
    return cv::Point2f(cv::Point2d(moved[0], moved[1]));
}

}  // namespace zamcv
