// CornerSubPix: moves corner positions to sub-pixel accuracy in place with
// cvFindCornerSubPix, for one point or every point of an array.
#include "ZamOpenCVTools.h"

namespace {

// Fixed refinement settings. The window is a half-size: each corner is sought
// in an 11 x 11 neighbourhood, with no dead zone in its middle. Ten iterations
// alone end the search; the epsilon, which OpenCV then ignores, is the
// single-precision 0.1 widened to double.
const CvSize kWindow = cvSize(5, 5);
const CvSize kZeroZone = cvSize(-1, -1);
const CvTermCriteria kCriteria = cvTermCriteria(CV_TERMCRIT_ITER, 10, double(0.1f));

void refine(const CZamImg8u& image, Tmpl2DPoint<float>* points, int count)
{
    cvFindCornerSubPix(image.iplImage(), asCvPoints(points), count, kWindow, kZeroZone,
                       kCriteria);
}

}  // namespace

void CornerSubPix(const CZamImg8u& image, Tmpl2DPoint<float>& point)
{
    refine(image, &point, 1);
}

void CornerSubPix(const CZamImg8u& image, CZamPointArray& points)
{
    const int count = points.GetSize();
    if (count == 0)
        return;
    refine(image, points.GetBuffer(), count);
}
