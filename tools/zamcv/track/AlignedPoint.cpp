// AlignedPoint: one frame's alignment of a point and its template's refresh.
#include "track/AlignedPoint.h"

namespace zamcv {

namespace {

// Below this correlation with its template a point's template is taken
// afresh (where the first one agrees), before the score falls to minScore.
const double refreshScore = 0.97;
// The most the first template's alignment may differ from the current one's,
// anywhere on the patch, for the patch to become the template.
const double agreementPx = 0.5;

}  // namespace

std::optional<AlignedPoint> AlignedPoint::found(const cv::Mat& grey, cv::Point2d at)
{
    const Warp warp = identityAt(at);
    if (!fitsIn(warp, grey.size()))
        return std::nullopt;
    std::shared_ptr<const PointTemplate> patch = PointTemplate::at(grey, warp);
    if (!patch)
        return std::nullopt;
    return AlignedPoint(std::move(patch), warp);
}

AlignedPoint::AlignedPoint(std::shared_ptr<const PointTemplate> patch, const Warp& warp)
    : m_original(patch),
      m_current(std::move(patch)),
      m_warp(warp)
{
}

AlignedPoint::Step AlignedPoint::follow(const cv::Mat& grey, cv::Point2d guess)
{
    Warp start = m_warp;
    start(0, 2) = guess.x;
    start(1, 2) = guess.y;
    if (!fitsIn(start, grey.size()))
        return {left, guess, std::nan("")};
    const Alignment found = align(grey, *m_current, start);
    if (found.outcome == Alignment::outside)
        return {left, positionOf(found.warp), std::nan("")};
    if (found.outcome != Alignment::converged || !(found.score >= minScore) ||
        degenerate(found.warp))
        return {lost, positionOf(found.warp), found.score};
    if (!fitsIn(found.warp, grey.size()))
        return {left, positionOf(found.warp), std::nan("")};
    m_warp = found.score < refreshScore ? refresh(grey, found.warp) : found.warp;
    return {aligned, positionOf(m_warp), found.score};
}

Warp AlignedPoint::refresh(const cv::Mat& grey, const Warp& warp)
{
    Warp kept = warp;
    if (m_current != m_original) {
        const Alignment first = align(grey, *m_original, warp);
        if (first.outcome != Alignment::converged || !fitsIn(first.warp, grey.size()) ||
            !(largestGap(first.warp, warp) <= agreementPx))
            return warp;
        kept = first.warp;
    }
    if (std::shared_ptr<const PointTemplate> patch = PointTemplate::at(grey, kept))
        m_current = std::move(patch);
    return kept;
}

}  // namespace zamcv
