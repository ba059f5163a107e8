// BuiltInScene: a smooth texture of shapes, rendered under SceneMotion.
#include "input/BuiltInScene.h"

#include "input/SceneMotion.h"

#include <opencv2/imgproc.hpp>

#include <random>

namespace zamcv {

namespace {

// Blobs and rectangles of random greys, anti-aliased and slightly blurred so
// that the warped frames interpolate smoothly.
cv::Mat renderTexture(cv::Size size)
{
    cv::Mat texture(size, CV_8UC1, cv::Scalar(110));
    // The fixed seed gives every run of one build the same scene.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    // One shape for each 500 pixels, so the density stays the same if the size changes.
    const int shapes = size.area() / 500;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point2d at(unit(random) * size.width, unit(random) * size.height);
        // Each side is 4 to 24 pixels. A circle uses only the x extent, as its diameter, so its
        // radius is 2 to 12.
        const cv::Point2d extent(4 + unit(random) * 20, 4 + unit(random) * 20);
        const cv::Scalar grey(20 + unit(random) * 215);
        if (i % 2)
            cv::rectangle(texture, cv::Rect2d(at, cv::Size2d(extent)), grey, cv::FILLED,
                          cv::LINE_AA);
        else
            cv::circle(texture, at, cvRound(extent.x / 2), grey, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 1.0);
    return texture;
}

class BuiltInScene : public FrameSource
{
public:
    BuiltInScene()
        : m_texture(renderTexture(SceneMotion::frameSize +
                                  cv::Size(2 * SceneMotion::margin, 2 * SceneMotion::margin)))
    {
        m_info.name = "built-in scene";
        m_info.size = SceneMotion::frameSize;
        m_info.frames = SceneMotion::frames;
    }

    const InputInfo& info() const override { return m_info; }

protected:
    std::optional<Frame> readFrame() override
    {
        // The counter stops here, so any later call also returns nothing.
        if (m_next == SceneMotion::frames)
            return std::nullopt;
        // After this increment the frame just rendered is m_next - 1, which its time and
        // lastFrameName() both rely on.
        const cv::Matx33d warp = SceneMotion::warp(m_next++);
        const cv::Size size = SceneMotion::frameSize;
        CZamImg8u frame(size.width, size.height, 1);
        // A Mat header over the frame's own pixels: warpAffine writes straight into them because
        // size and type already match; otherwise it would allocate a new buffer and leave the
        // frame unfilled.
        cv::Mat pixels = cv::cvarrToMat(frame.writableIplImage());
        // warpAffine takes a 2x3 matrix, hence the first two rows, and reads it as texture to
        // frame coordinates, inverting it itself.
        cv::warpAffine(m_texture, pixels, cv::Mat(warp).rowRange(0, 2), size, cv::INTER_LINEAR);
        return Frame{frame, frame, nullptr, {m_next - 1, m_info.timeBase}};
    }

    std::string lastFrameName() const override
    {
        return "built-in frame " + std::to_string(m_next - 1);
    }

private:
    InputInfo m_info;
    cv::Mat m_texture;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<FrameSource> openBuiltInScene()
{
    return std::make_unique<BuiltInScene>();
}

}  // namespace zamcv
