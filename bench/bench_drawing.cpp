// Marker drawing: DrawCross and DrawCircle over 1000 points of a 640 x 480
// image against the same number of cv::line and cv::circle calls on a cv::Mat,
// and one marker whose size is near the int limit (a filled circle of radius
// INT_MAX - 1 and a thick cross of arm 2e9 around the middle), where OpenCV's
// time grows with the size and the library's with the image.
#include "BenchSupport.h"

#include <ZamOpenCVTools.h>

#include <opencv2/imgproc.hpp>

#include <climits>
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

    const std::string huge = "640x480_1pt";
    const Tmpl2DPoint<float> middle = {320.0f, 240.0f};
    const int hugeRadius = INT_MAX - 1;
    const int hugeArm = 2000000000;
    const int thick = 3;
    zambench::registerPair(
        "DrawCircleNearIntMax", huge,
        [scene, colour, middle] {
            CZamPointArray one;
            one.SetSize(1);
            one.GetBuffer()[0] = middle;
            DrawCircle(scene->image, one, hugeRadius, colour, -1);
        },
        [scene] { cv::circle(scene->mat, {320, 240}, hugeRadius, cv::Scalar(kGrey), -1, cv::LINE_8, 0); });
    zambench::registerPair(
        "DrawCrossNearIntMax", huge,
        [scene, colour, middle] { DrawCross(scene->image, middle, hugeArm, colour, thick); },
        [scene] {
            const CvPoint v0 = convert({320.0f, 240.0f - 2e9f}), v1 = convert({320.0f, 240.0f + 2e9f});
            const CvPoint h0 = convert({320.0f - 2e9f, 240.0f}), h1 = convert({320.0f + 2e9f, 240.0f});
            cv::line(scene->mat, {v0.x, v0.y}, {v1.x, v1.y}, cv::Scalar(kGrey), thick, cv::LINE_8, 0);
            cv::line(scene->mat, {h0.x, h0.y}, {h1.x, h1.y}, cv::Scalar(kGrey), thick, cv::LINE_8, 0);
        });
    return true;
}();

}  // namespace
