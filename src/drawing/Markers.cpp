// DrawCross and DrawCircle: markers drawn by cvLine and cvCircle straight into
// an 8-bit image, after a shared picture has been made private.
#include "ZamOpenCVTools.h"

namespace {

// 8-connected, integer coordinates.
const int kLineType = 8;
const int kShift = 0;

// One bar of a cross, from centre - (dx, dy) to centre + (dx, dy). The ends are
// formed in float and rounded by convert; the header is fetched for this line.
void drawBar(CZamImg8u& image, const Tmpl2DPoint<float>& centre, float dx, float dy,
             CvScalar colour, int thickness)
{
    const CvPoint from = convert({centre.x - dx, centre.y - dy});
    const CvPoint to = convert({centre.x + dx, centre.y + dy});
    cvLine(image.writableIplImage(), from, to, colour, thickness, kLineType, kShift);
}

}  // namespace

void DrawCross(CZamImg8u& image, const Tmpl2DPoint<float>& centre, int arm, CvScalar colour,
               int thickness)
{
    const float a = static_cast<float>(arm);
    drawBar(image, centre, 0, a, colour, thickness);  // vertical: y - a to y + a
    drawBar(image, centre, a, 0, colour, thickness);  // horizontal: x - a to x + a
}

void DrawCross(CZamImg8u& image, const CZamPointArray& centres, int arm, CvScalar colour,
               int thickness)
{
    const int count = centres.GetSize();
    const Tmpl2DPoint<float>* points = centres.GetData();
    for (int i = 0; i < count; ++i)
        DrawCross(image, points[i], arm, colour, thickness);
}

void DrawCircle(CZamImg8u& image, const CZamPointArray& centres, int radius, CvScalar colour,
                int thickness)
{
    const int count = centres.GetSize();
    const Tmpl2DPoint<float>* points = centres.GetData();
    for (int i = 0; i < count; ++i) {
        const CvPoint centre = convert(points[i]);
        cvCircle(image.writableIplImage(), centre, radius, colour, thickness, kLineType, kShift);
    }
}
