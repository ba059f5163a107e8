// CornerSubPix: moves corner positions to sub-pixel accuracy in place with
// cvFindCornerSubPix, for one point or every point of an array.
#include "ZamOpenCVTools.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Fixed refinement settings. The window is a half-size: each corner is sought
// in an 11 x 11 neighbourhood, with no dead zone in its middle. Ten iterations
// alone end the search; the epsilon, which OpenCV then ignores, is the
// single-precision 0.1 widened to double.
const CvSize kWindow = cvSize(5, 5);
const CvSize kZeroZone = cvSize(-1, -1);
const CvTermCriteria kCriteria = cvTermCriteria(CV_TERMCRIT_ITER, 10, double(0.1f));

// OpenCV reads the pixels around a point through int arithmetic on its
// coordinates: a coordinate that is not finite, or not strictly inside int's
// range (-2^31 itself overflows once the window is subtracted), sends it
// outside the image.
bool refinable(const Tmpl2DPoint<float>& point)
{
    const float limit = 2147483648.0f;  // 2^31
    return std::fabs(point.x) < limit && std::fabs(point.y) < limit;
}

void refine(const CZamImg8u& image, Tmpl2DPoint<float>* points, int count)
{
    cvFindCornerSubPix(image.iplImage(), asCvPoints(points), count, kWindow, kZeroZone,
                       kCriteria);
}

// Refines the points OpenCV can take and leaves the others exactly as they
// are. Each point is refined on its own, so refining a compacted copy of the
// refinable ones in one call gives each the same result as in place.
void refineRefinable(const CZamImg8u& image, Tmpl2DPoint<float>* points, int count)
{
    Tmpl2DPoint<float>* const end = points + count;
    if (std::all_of(points, end, refinable)) {
        refine(image, points, count);
        return;
    }
    std::vector<Tmpl2DPoint<float>> kept;
    std::copy_if(points, end, std::back_inserter(kept), refinable);
    if (kept.empty())
        return;
    refine(image, kept.data(), static_cast<int>(kept.size()));
    auto next = kept.begin();
    for (Tmpl2DPoint<float>* point = points; point != end; ++point)
        if (refinable(*point))
            *point = *next++;
}

}  // namespace

void CornerSubPix(const CZamImg8u& image, Tmpl2DPoint<float>& point)
{
    refineRefinable(image, &point, 1);
}

void CornerSubPix(const CZamImg8u& image, CZamPointArray& points)
{
    const int count = points.GetSize();
    if (count == 0)
        return;
    refineRefinable(image, points.GetBuffer(), count);
}
