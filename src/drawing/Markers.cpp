// DrawCross and DrawCircle: markers drawn by cv::line and cv::circle straight
// into an 8-bit image, after a shared picture has been made private.
#include "ZamOpenCVTools.h"

#include "../adapters/Rounding.h"
#include "WideCircle.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>

namespace {

// 8-connected, integer coordinates.
const int kLineType = cv::LINE_8;
const int kShift = 0;
// The thickest line and ring OpenCV draws.
const int kMaxThickness = 32767;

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

// An end of an upright bar moved along the bar to just beyond the canvas's
// side: OpenCV fills a thick line row by row from its end, however far above
// the canvas that is. With the end past the reach of the round cap (half the
// thickness) the pixels on the canvas are the same.
int nearEnd(int end, int side, int thickness)
{
    const int reach = thickness + 2;  // thickness is at most 32767
    return std::min(std::max(end, -reach), side + reach);
}

// One bar of a cross, from centre - (dx, dy) to centre + (dx, dy). The ends are
// formed in float and rounded as convert rounds them; one of dx, dy is 0, so
// the ends share that coordinate and the bar is upright.
void drawBar(cv::Mat& canvas, const Tmpl2DPoint<float>& centre, float dx, float dy,
             const cv::Scalar& colour, int thickness)
{
    cv::Point from = rounded({floatSum(centre.x, -dx), floatSum(centre.y, -dy)});
    cv::Point to = rounded({floatSum(centre.x, dx), floatSum(centre.y, dy)});
    if (from.x == to.x) {
        from.y = nearEnd(from.y, canvas.rows, thickness);
        to.y = nearEnd(to.y, canvas.rows, thickness);
    } else if (from.y == to.y) {
        from.x = nearEnd(from.x, canvas.cols, thickness);
        to.x = nearEnd(to.x, canvas.cols, thickness);
    }
    cv::line(canvas, from, to, colour, thickness, kLineType, kShift);
}

void drawCross(cv::Mat& canvas, const Tmpl2DPoint<float>& centre, int arm,
               const cv::Scalar& colour, int thickness)
{
    const float a = static_cast<float>(arm);
    drawBar(canvas, centre, 0, a, colour, thickness);  // vertical: y - a to y + a
    drawBar(canvas, centre, a, 0, colour, thickness);  // horizontal: x - a to x + a
}

// A circle as cv::circle draws it. Where OpenCV's walk would overflow int or
// outlast the canvas, the same pixels are painted from the canvas's rows
// instead: a one-pixel or filled circle by the midpoint rule, a thick ring as
// the quads and caps OpenCV fills.
void drawCircle(cv::Mat& canvas, const cv::Point& centre, int radius, const cv::Scalar& colour,
                int thickness)
{
    const bool refused = radius < 0 || thickness > kMaxThickness;  // by cv::circle
    if (refused || zamdraw::openCVCircleIsBounded(canvas.size(), centre, radius))
        cv::circle(canvas, centre, radius, colour, thickness, kLineType, kShift);
    else if (thickness <= 1)
        zamdraw::paintMidpointCircle(canvas, centre, radius, colour, thickness < 0);
    else
        zamdraw::paintThickCircle(canvas, centre, radius, colour, thickness);
}

// Draws one marker at each of the centres, on one canvas; an empty array leaves
// the image as it is, shared or not.
template <typename DrawOne>
void drawAt(CZamImg8u& image, const CZamPointArray& centres, DrawOne drawOne)
{
    const int count = centres.GetSize();
    const Tmpl2DPoint<float>* points = centres.GetData();
    if (count == 0)
        return;
    cv::Mat canvas = canvasOf(image);
    for (int i = 0; i < count; ++i)
        drawOne(canvas, points[i]);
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
    const cv::Scalar paint(colour);
    drawAt(image, centres, [&](cv::Mat& canvas, const Tmpl2DPoint<float>& centre) {
        drawCross(canvas, centre, arm, paint, thickness);
    });
}

void DrawCircle(CZamImg8u& image, const CZamPointArray& centres, int radius, CvScalar colour,
                int thickness)
{
    const cv::Scalar paint(colour);
    drawAt(image, centres, [&](cv::Mat& canvas, const Tmpl2DPoint<float>& centre) {
        drawCircle(canvas, rounded(centre), radius, paint, thickness);
    });
}
