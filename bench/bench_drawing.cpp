// Marker drawing: DrawCross and DrawCircle over 1000 points of a 640 x 480
// image against the same number of cv::line and cv::circle calls on a cv::Mat.
#include "BenchSupport.h"

#include <ZamOpenCVTools.h>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <random>
#include <vector>

namespace {

const cv::Size kFrame(640, 480);
const int kPoints = 1000;
const int kArm = 5;
const int kRadius = 4;
const int kThickness = 1;
const double kGrey = 255;

// The same scattered points for both variants: as a ZamLib array for the
// library, already rounded for OpenCV's own calls.
struct Scene
{
    Scene() : image(kFrame.width, kFrame.height, 1), mat(kFrame, CV_8UC1, cv::Scalar(0))
    {
        cvSet(image.iplImage(), cvScalarAll(0));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0, static_cast<float>(kFrame.width));
        std::uniform_real_distribution<float> y(0, static_cast<float>(kFrame.height));
        points.SetSize(kPoints);
        Tmpl2DPoint<float>* out = points.GetBuffer();
        for (int i = 0; i < kPoints; ++i) {
            out[i] = {x(random), y(random)};
            rounded.push_back(cv::Point(convert(out[i]).x, convert(out[i]).y));
        }
    }
    CZamImg8u image;
    cv::Mat mat;
    CZamPointArray points;
    std::vector<cv::Point> rounded;
};

const bool registered = [] {
    const auto scene = std::make_shared<Scene>();
    const CvScalar colour = cvScalarAll(kGrey);
    const std::string size = "640x480_1000pts";

    zambench::registerPair(
        "DrawCross", size,
        [scene, colour] { DrawCross(scene->image, scene->points, kArm, colour, kThickness); },
        [scene] {
            for (const cv::Point& c : scene->rounded) {
                cv::line(scene->mat, {c.x, c.y - kArm}, {c.x, c.y + kArm}, cv::Scalar(kGrey),
                         kThickness, cv::LINE_8, 0);
                cv::line(scene->mat, {c.x - kArm, c.y}, {c.x + kArm, c.y}, cv::Scalar(kGrey),
                         kThickness, cv::LINE_8, 0);
            }
        });
    zambench::registerPair(
        "DrawCircle", size,
        [scene, colour] { DrawCircle(scene->image, scene->points, kRadius, colour, kThickness); },
        [scene] {
            for (const cv::Point& c : scene->rounded)
                cv::circle(scene->mat, c, kRadius, cv::Scalar(kGrey), kThickness, cv::LINE_8, 0);
        });
    return true;
}();

}  // namespace
