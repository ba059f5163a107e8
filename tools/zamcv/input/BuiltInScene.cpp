// BuiltInScene: a smooth texture of shapes, panned and turned a little every frame.
#include "input/BuiltInScene.h"

#include <opencv2/imgproc.hpp>

#include <random>

namespace zamcv {

namespace {

const cv::Size frameSize(640, 480);
const int frameCount = 30;
// Texture beyond the frame on every side, so that no frame shows its edge.
const int margin = 120;
// Per frame: a shift in pixels and a turn about the frame's centre in degrees.
const cv::Point2d shiftPerFrame(1.25, 0.5);
const double turnPerFrame = 0.25;

// Blobs and rectangles of random greys, anti-aliased and slightly blurred so
// that the warped frames interpolate smoothly.
cv::Mat renderTexture(cv::Size size)
{
    cv::Mat texture(size, CV_8UC1, cv::Scalar(110));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const int shapes = size.area() / 500;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point2d at(unit(random) * size.width, unit(random) * size.height);
        const cv::Point2d extent(4 + unit(random) * 20, 4 + unit(random) * 20);
        const cv::Scalar grey(20 + unit(random) * 215);
        if (i % 2)
            cv::rectangle(texture, cv::Rect2d(at, cv::Size2d(extent)), grey, cv::FILLED, cv::LINE_AA);
        else
            cv::circle(texture, at, cvRound(extent.x / 2), grey, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 1.0);
    return texture;
}

cv::Matx33d translation(cv::Point2d by)
{
    return {1, 0, by.x, 0, 1, by.y, 0, 0, 1};
}

cv::Matx33d turnAboutCentre(double degrees)
{
    const cv::Matx23d turn =
        cv::getRotationMatrix2D(cv::Point2f(frameSize) * 0.5f, degrees, 1.0);
    return {turn(0, 0), turn(0, 1), turn(0, 2), turn(1, 0), turn(1, 1), turn(1, 2), 0, 0, 1};
}

}  // namespace

BuiltInScene::BuiltInScene()
    : m_texture(renderTexture(frameSize + cv::Size(2 * margin, 2 * margin)))
{
}

int BuiltInScene::expectedFrames() const
{
    return frameCount;
}

std::string BuiltInScene::description() const
{
    return "built-in scene";
}

cv::Matx33d BuiltInScene::motion(int frame) const
{
    return translation(shiftPerFrame * frame) * turnAboutCentre(turnPerFrame * frame) *
           translation(cv::Point2d(-margin, -margin));
}

cv::Point2f BuiltInScene::truePosition(int frame, cv::Point2f point) const
{
    const cv::Vec3d moved = motion(frame) * motion(frame - 1).inv() * cv::Vec3d(point.x, point.y, 1);
    return cv::Point2f(cv::Point2d(moved[0], moved[1]));
}

std::optional<Frame> BuiltInScene::readFrame()
{
    if (m_next == frameCount)
        return std::nullopt;
    const cv::Matx33d warp = motion(m_next++);
    CZamImg8u frame(frameSize.width, frameSize.height, 1);
    cv::Mat pixels = cv::cvarrToMat(frame.writableIplImage());
    cv::warpAffine(m_texture, pixels, cv::Mat(warp).rowRange(0, 2), frameSize, cv::INTER_LINEAR);
    return Frame{frame, frame};
}

std::string BuiltInScene::lastFrameName() const
{
    return "built-in frame " + std::to_string(m_next - 1);
}

}  // namespace zamcv
