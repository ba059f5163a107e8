// Alignment: a point's patch, as it was where the point was found, aligned
// into a later frame with an affine warp that maximises the correlation
// coefficient (so that gain and bias do not matter), by inverse-compositional
// Lucas-Kanade: the template's gradients and Hessian are worked out once, and
// each step only samples the frame.
//
//   const cv::Mat grey = smoothedForAlignment(frame);  // 8-bit, one channel
//   auto patch = PointTemplate::at(grey, identityAt(corner));  // null when flat
//   const Alignment found = align(laterGrey, *patch, identityAt(guess));
//   if (found.outcome == Alignment::converged && found.score > 0.9)
//       corner = positionOf(found.warp);
//
// The frames given are smoothed first (smoothedForAlignment): the gradients
// of a noisy patch are mostly noise, and the steps then overshoot. Warps map
// template coordinates (u, v), each in [-radius, radius] with the
// point at (0, 0), into frame coordinates.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <memory>

namespace zamcv {

// Half the template's side: the patch is 31 x 31 pixels.
constexpr int templateRadius = 15;
constexpr int templateSide = 2 * templateRadius + 1;
// The template's pixels are those of every other row and column: a quarter
// of the work for each step, on frames smoothed over more than that.
constexpr int gridStep = 2;
constexpr int gridSide = templateSide / gridStep + 1;
constexpr int gridPixels = gridSide * gridSide;
// What the template's gradients read around it.
constexpr int templateBorder = 1;

typedef cv::Matx23d Warp;

Warp identityAt(cv::Point2d position);
inline cv::Point2d positionOf(const Warp& warp)
{
    return {warp(0, 2), warp(1, 2)};
}

// Whether every pixel sampled for the template through `warp`, its border
// included, lies inside an image of `size`.
bool fitsIn(const Warp& warp, cv::Size size);

// `grey` smoothed as alignment wants its frames.
cv::Mat smoothedForAlignment(const cv::Mat& grey);

// The largest distance between where two warps put a corner of the template:
// the most they disagree anywhere on it.
double largestGap(const Warp& a, const Warp& b);

// A patch ready to be aligned: zero mean and unit norm, with its gradients,
// the sums over it that each step needs, and its Hessian's inverse. Shared,
// never changed.
class PointTemplate
{
public:
    // The patch of `grey` seen through `warp`; null when it is too flat to
    // align (its Hessian is singular). `warp` must fit in `grey`.
    static std::shared_ptr<const PointTemplate> at(const cv::Mat& grey, const Warp& warp);

    // Invariants: values sum to 0 and their squares to 1; gradients are
    // those of the patch they come from, in the same units; the arrays hold
    // the grid's pixels row by row, u fastest.
    std::array<float, gridPixels> values;
    std::array<float, gridPixels> gradientX;
    std::array<float, gridPixels> gradientY;
    // Over the pixels: the steepest-descent images (the gradient times the
    // warp's Jacobian, six parameters), and the same weighted by `values`.
    cv::Vec6d descentSum;
    cv::Vec6d descentDotValues;
    cv::Matx66d inverseHessian;
};

struct Alignment
{
    enum Outcome
    {
        converged,
        unconverged,  // no step small enough within the steps allowed
        outside,      // the warp took the template out of the frame
        flat,         // the frame's patch has no contrast
    };
    Outcome outcome;
    Warp warp;     // the last warp: the aligned one when converged
    double score;  // correlation coefficient of the patch under `warp` with the template
};

// Aligns `patch` into `grey` (8-bit, one channel), starting from `start`,
// which must fit. Converged once a step moves no corner of the template by
// more than a thousandth of a pixel.
Alignment align(const cv::Mat& grey, const PointTemplate& patch, const Warp& start);

// Whether `warp` has shrunk, grown or sheared the template past what a
// tracked patch can do: its axes scaled outside [1/4, 4] or by more than
// 2 to 1 against each other.
bool degenerate(const Warp& warp);

}  // namespace zamcv
