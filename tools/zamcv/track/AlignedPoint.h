// AlignedPoint: a tracked point's templates and warp, and what one frame does
// to them: the point's patch aligned from the flow's position and the last
// warp, the template refreshed only where the patch as first found agrees,
// and the point ended where alignment fails.
#pragma once

#include "track/Alignment.h"

#include <optional>

namespace zamcv {

class AlignedPoint
{
public:
    // What one frame made of the point.
    enum Outcome
    {
        aligned,
        lost,  // no convergence, too low a score, or a degenerate warp
        left,  // the template no longer fits in the frame
    };
    struct Step
    {
        Outcome outcome;
        cv::Point2d at;  // aligned, or where the template stopped fitting
        double score;    // the correlation of the aligned patch with the template
    };

    // The lowest correlation a point keeps; below it the point is lost.
    static constexpr double minScore = 0.9;

    // The point found at `at` in `grey`; none when its patch does not fit in
    // the frame or is too flat to align.
    static std::optional<AlignedPoint> found(const cv::Mat& grey, cv::Point2d at);

    // Aligns the point into `grey` from `guess`, its position by the flow.
    Step follow(const cv::Mat& grey, cv::Point2d guess);

private:
    AlignedPoint(std::shared_ptr<const PointTemplate> patch, const Warp& warp);
    // Takes the patch under `warp` as the template when the first template,
    // aligned from there, lands within a pixel of it; returns the warp kept.
    Warp refresh(const cv::Mat& grey, const Warp& warp);

    // Invariants: `current` is `original` or a patch taken under a warp that
    // `original` agreed with; both are in the original's coordinates, which
    // `warp` maps to the frame of the last step.
    std::shared_ptr<const PointTemplate> m_original;
    std::shared_ptr<const PointTemplate> m_current;
    Warp m_warp;
};

}  // namespace zamcv
