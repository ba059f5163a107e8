// Alignment against OpenCV's findTransformECC on the same pixels: both
// maximise the correlation of the template's grid with the frame under an
// affine warp, so both land on the same warp; and the inputs it refuses.
#include "track/AlignedPoint.h"
#include "track/Alignment.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <limits>

namespace zamcv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Blurred noise: texture at several scales, as a photo has.
cv::Mat1b texture(cv::Size size, int seed)
{
    cv::RNG random(static_cast<uint64>(seed));
    cv::Mat1f sum(size, 0.0f);
    for (const double blur : {1.5, 3.0, 6.0}) {
        cv::Mat1f noise(size);
        random.fill(noise, cv::RNG::UNIFORM, 0, 255);
        cv::GaussianBlur(noise, noise, cv::Size(), blur);
        cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
        sum += noise / 3;
    }
    cv::normalize(sum, sum, 0, 255, cv::NORM_MINMAX);
    cv::Mat1b picture;
    sum.convertTo(picture, CV_8U);
    return picture;
}

// The template's grid as an image of its own, and the map from that image's
// pixels (column j, row i) to template coordinates u = 2j - 15.
cv::Mat1f gridImage(const cv::Mat& grey, cv::Point centre)
{
    cv::Mat1f grid(gridSide, gridSide);
    for (int i = 0; i < gridSide; ++i)
        for (int j = 0; j < gridSide; ++j)
            grid(i, j) = grey.at<uchar>(centre.y - templateRadius + gridStep * i,
                                        centre.x - templateRadius + gridStep * j);
    return grid;
}

const cv::Matx33d gridToTemplate(gridStep, 0, -templateRadius, 0, gridStep, -templateRadius, 0,
                                 0, 1);

cv::Matx33d square(const Warp& w)
{
    return {w(0, 0), w(0, 1), w(0, 2), w(1, 0), w(1, 1), w(1, 2), 0, 0, 1};
}

// findTransformECC's answer, settled: ECC samples through warps rounded to
// 1/32 pixel, so from a few steps on it never converges but wanders about
// its optimum by about 0.01 px (the warp after 499 steps and after 500 differ
// by that much, and 32-bit builds of OpenCV wander elsewhere). Its optimum is
// the mean of its warps (and scores) over many steps once it has settled,
// taken one step at a time from `start`, in the grid image's coordinates.
struct Settled
{
    cv::Matx33d warp;
    double score;
};

Settled settledEcc(const cv::Mat1f& grid, const cv::Mat1f& input, const cv::Matx33d& start)
{
    const int settling = 100, averaged = 200;
    cv::Mat1f warp(cv::Mat(start).rowRange(0, 2));
    Settled settled{cv::Matx33d::zeros(), 0};
    for (int step = 0; step < settling + averaged; ++step) {
        const double score =
            cv::findTransformECC(grid, input, warp, cv::MOTION_AFFINE,
                                 cv::TermCriteria(cv::TermCriteria::COUNT, 1, 0), cv::noArray(), 1);
        if (step < settling)
            continue;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                settled.warp(r, c) += warp(r, c) / averaged;
        settled.score += score / averaged;
    }
    settled.warp(2, 2) = 1;
    return settled;
}

struct Motion
{
    const char* name;
    double degrees, scaleX, scaleY, shear;
    cv::Point2d shift;  // of the point, besides the turn and scale about it
    double gain, bias;
};

TEST(Alignment, LandsWhereFindTransformEccLandsOnTheSameFrames)
{
    const Motion motions[] = {
        {"a sub-pixel shift", 0, 1, 1, 0, {0.37, -0.81}, 1, 0},
        {"turned 8 degrees", 8, 1, 1, 0, {1.2, 0.45}, 1, 0},
        {"zoomed 1.25x", 0, 1.25, 1.25, 0, {-0.6, 0.3}, 1, 0},
        {"shrunk, stretched and sheared", -5, 0.85, 0.95, 0.08, {0.2, 0.7}, 1, 0},
        {"darker and lifted", 4, 1.1, 1.1, 0, {0.55, -0.25}, 0.6, 40},
        {"brighter, lower contrast", -3, 0.95, 1, -0.05, {-0.9, 0.1}, 1.3, -50},
    };
    const cv::Mat1b picture = texture({240, 240}, 5);
    const cv::Point centre(120, 120);
    const cv::Mat first = smoothedForAlignment(picture);
    const auto patch = PointTemplate::at(first, identityAt(centre));
    ASSERT_TRUE(patch);
    for (const Motion& motion : motions) {
        SCOPED_TRACE(motion.name);
        // Where frame 2 shows frame 1's (x, y): turned and scaled about the point, then shifted.
        const double a = motion.degrees * CV_PI / 180;
        const cv::Matx22d linear = cv::Matx22d(std::cos(a), -std::sin(a), std::sin(a), std::cos(a)) *
                                   cv::Matx22d(motion.scaleX, motion.shear, 0, motion.scaleY);
        const cv::Point2d moved = cv::Point2d(centre) + motion.shift;
        const cv::Vec2d offset = cv::Vec2d(moved.x, moved.y) - linear * cv::Vec2d(centre.x, centre.y);
        const cv::Matx23d frameFromFirst(linear(0, 0), linear(0, 1), offset[0], linear(1, 0),
                                         linear(1, 1), offset[1]);
        cv::Mat1f source, seen;
        picture.convertTo(source, CV_32F);
        cv::warpAffine(source, seen, frameFromFirst, picture.size(), cv::INTER_CUBIC,
                       cv::BORDER_REFLECT_101);
        cv::Mat1b frame;
        seen.convertTo(frame, CV_8U, motion.gain, motion.bias);
        const cv::Mat second = smoothedForAlignment(frame);

        // From the flow's kind of guess: near the point, with the warp of the frame before.
        const Warp start = identityAt(moved + cv::Point2d(0.7, -0.5));
        const Alignment ours = align(second, *patch, start);
        ASSERT_EQ(ours.outcome, Alignment::converged);

        cv::Mat1f input;
        second.convertTo(input, CV_32F);
        const Settled ecc =
            settledEcc(gridImage(first, centre), input, square(start) * gridToTemplate);
        const Warp theirs = (ecc.warp * gridToTemplate.inv()).get_minor<2, 3>(0, 0);

        EXPECT_LT(cv::norm(positionOf(ours.warp) - positionOf(theirs)), 0.01);
        EXPECT_LT(largestGap(ours.warp, theirs), 0.02);
        EXPECT_NEAR(ours.score, ecc.score, 1e-3);
        // And both where the point went.
        EXPECT_LT(cv::norm(positionOf(ours.warp) - moved), 0.06);
    }
}

TEST(Alignment, RefusesPointsItCannotAlign)
{
    const cv::Mat frame = smoothedForAlignment(texture({200, 160}, 8));
    const cv::Mat flat(160, 200, CV_8U, cv::Scalar(90));
    const int edge = templateRadius + templateBorder;
    // (case, frame, position): none gives a point.
    const struct
    {
        const char* name;
        const cv::Mat* frame;
        cv::Point2d at;
    } refused[] = {
        {"NaN", &frame, {nan, 80}},
        {"infinite", &frame, {100, inf}},
        {"huge", &frame, {1e30, 80}},
        {"negative", &frame, {-100, 80}},
        {"its patch past the left edge", &frame, {edge - 0.5, 80}},
        {"its patch past the bottom edge", &frame, {100, 160 - edge - 1}},
        {"a flat patch", &flat, {100, 80}},
    };
    for (const auto& point : refused)
        EXPECT_FALSE(AlignedPoint::found(*point.frame, point.at)) << point.name;
    EXPECT_TRUE(AlignedPoint::found(frame, {edge, 160 - edge - 1.5}));
}

TEST(Alignment, EndsPointsWhoseFrameGivesNoAnswer)
{
    const cv::Mat frame = smoothedForAlignment(texture({200, 160}, 8));
    const cv::Mat flat(160, 200, CV_8U, cv::Scalar(90));
    const cv::Mat other = smoothedForAlignment(texture({200, 160}, 9));
    // (case, frame, the flow's position, the outcome)
    const struct
    {
        const char* name;
        const cv::Mat* frame;
        cv::Point2d guess;
        AlignedPoint::Outcome outcome;
    } steps[] = {
        {"the same frame", &frame, {100.4, 79.7}, AlignedPoint::aligned},
        {"a flat frame", &flat, {100, 80}, AlignedPoint::lost},
        {"another picture", &other, {100, 80}, AlignedPoint::lost},
        {"a guess whose patch reaches past the edge", &frame, {8, 80}, AlignedPoint::left},
        {"a NaN guess", &frame, {nan, 80}, AlignedPoint::left},
    };
    for (const auto& step : steps) {
        std::optional<AlignedPoint> point = AlignedPoint::found(frame, {100, 80});
        ASSERT_TRUE(point);
        const AlignedPoint::Step result = point->follow(*step.frame, step.guess);
        EXPECT_EQ(result.outcome, step.outcome) << step.name;
        if (result.outcome == AlignedPoint::aligned) {
            EXPECT_LT(cv::norm(result.at - cv::Point2d(100, 80)), 1e-3) << step.name;
        }
    }
}

TEST(Alignment, DegenerateWarpsAreThoseScaledOrShearedPastTheBounds)
{
    const struct
    {
        Warp warp;
        bool degenerate;
    } warps[] = {
        {identityAt({5, 5}), false},
        {{0, -1, 0, 1, 0, 0}, false},      // a quarter turn
        {{3.9, 0, 0, 0, 3.9, 0}, false},   // grown, just within
        {{4.1, 0, 0, 0, 4.1, 0}, true},    // grown past
        {{0.2, 0, 0, 0, 0.2, 0}, true},    // shrunk past
        {{1, 0, 0, 0, 2.1, 0}, true},      // stretched past 2 to 1
        {{1, 1.5, 0, 0, 1, 0}, true},      // sheared past
        {{1, 0, 0, 1, 1, 0}, true},        // singular
        {{nan, 0, 0, 0, 1, 0}, true},
    };
    for (const auto& w : warps)
        EXPECT_EQ(degenerate(w.warp), w.degenerate) << cv::Mat(w.warp);
}

}  // namespace
}  // namespace zamcv
