// DrawCross and DrawCircle: markers drawn by cv::line and cv::circle straight
// into an 8-bit image, after a shared picture has been made private.
#include "ZamOpenCVTools.h"

#include "../adapters/Rounding.h"

#include <opencv2/imgproc.hpp>

#include <cfloat>

namespace {

// 8-connected, integer coordinates.
const int kLineType = cv::LINE_8;
const int kShift = 0;

// The image's pixels for drawing: made private first when shared, then
// wrapped once for every marker of the call.
cv::Mat canvasOf(CZamImg8u& image)
{
    return cv::cvarrToMat(image.writableIplImage());
}

// Rounded as convert rounds it.
cv::Point rounded(const Tmpl2DPoint<float>& point)
{
    const CvPoint p = zamround::rounded(point);
    return cv::Point(p.x, p.y);
}

// c + d rounded to float. Where the FPU keeps wider intermediates (x87), the
// sum is stored as a float first: rounding it wider can move an end a pixel.
float floatSum(float c, float d)
{
#if FLT_EVAL_METHOD == 0
    return c + d;
#else
    const volatile float sum = c + d;
    return sum;
#endif
}

// One bar of a cross, from centre - (dx, dy) to centre + (dx, dy). The ends are
// formed in float and rounded as convert rounds them.
void drawBar(cv::Mat& canvas, const Tmpl2DPoint<float>& centre, float dx, float dy,
             const cv::Scalar& colour, int thickness)
{
    const cv::Point from = rounded({floatSum(centre.x, -dx), floatSum(centre.y, -dy)});
    const cv::Point to = rounded({floatSum(centre.x, dx), floatSum(centre.y, dy)});
    cv::line(canvas, from, to, colour, thickness, kLineType, kShift);
}

void drawCross(cv::Mat& canvas, const Tmpl2DPoint<float>& centre, int arm,
               const cv::Scalar& colour, int thickness)
{
    const float a = static_cast<float>(arm);
    drawBar(canvas, centre, 0, a, colour, thickness);  // vertical: y - a to y + a
    drawBar(canvas, centre, a, 0, colour, thickness);  // horizontal: x - a to x + a
}

}  // namespace

void DrawCross(CZamImg8u& image, const Tmpl2DPoint<float>& centre, int arm, CvScalar colour,
               int thickness)
{
    cv::Mat canvas = canvasOf(image);
    drawCross(canvas, centre, arm, colour, thickness);
}

void DrawCross(CZamImg8u& image, const CZamPointArray& centres, int arm, CvScalar colour,
               int thickness)
{
    const int count = centres.GetSize();
    const Tmpl2DPoint<float>* points = centres.GetData();
    if (count == 0)
        return;
    cv::Mat canvas = canvasOf(image);
    const cv::Scalar paint(colour);
    for (int i = 0; i < count; ++i)
        drawCross(canvas, points[i], arm, paint, thickness);
}

void DrawCircle(CZamImg8u& image, const CZamPointArray& centres, int radius, CvScalar colour,
                int thickness)
{
    const int count = centres.GetSize();
    const Tmpl2DPoint<float>* points = centres.GetData();
    if (count == 0)
        return;
    cv::Mat canvas = canvasOf(image);
    const cv::Scalar paint(colour);
    for (int i = 0; i < count; ++i)
        cv::circle(canvas, rounded(points[i]), radius, paint, thickness, kLineType, kShift);
}
