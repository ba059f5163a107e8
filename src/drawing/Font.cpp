// InitFont: a Hershey simplex font record for OpenCV's text drawing.
#include "ZamOpenCVTools.h"

namespace {

const int kFace = CV_FONT_HERSHEY_SIMPLEX;
const int kThickness = 1;
const int kLineType = 8;

}  // namespace

CvFont InitFont(double hscale, double vscale, double shear, int /*unused*/)
{
    // cvInitFont leaves the name, colour and letter spacing alone: they start at zero.
    CvFont font = {};
    cvInitFont(&font, kFace, hscale, vscale, shear, kThickness, kLineType);
    return font;
}
