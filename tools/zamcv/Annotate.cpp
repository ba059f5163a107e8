// Annotate: crosses and circles from DrawCross and DrawCircle on a colour copy.
#include "Annotate.h"

#include <opencv2/imgproc.hpp>

namespace zamcv {

namespace {

// Passed as the size of both markers, so crosses and circles match in scale.
const int markerSize = 4;
const CvScalar green = cvScalar(0, 220, 0, 0);  // blue, green, red
const CvScalar red = cvScalar(40, 40, 255, 0);

// Sizes the copy by the frame's region of interest. The Mat made from it is a header over the
// copy's own pixels, and since size and type already match, cvtColor fills that memory in place
// instead of allocating new.
CZamImg8u inColour(const CZamImg8u& frame)
{
    CZamImg8u colour(frame.roiWidth(), frame.roiHeight(), 3);
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    cv::cvtColor(cv::cvarrToMat(frame.iplImage()), pixels, cv::COLOR_GRAY2BGR);
    return colour;
}

}  // namespace

CZamImg8u annotate(const CZamImg8u& frame, const CZamPointArray& tracked,
                   const CZamPointArray& lost)
{
    CZamImg8u colour = inColour(frame);
    // Circles go first, so a cross lies on top where the two overlap.
    DrawCircle(colour, lost, markerSize, red, 1);
    DrawCross(colour, tracked, markerSize, green, 1);
    return colour;
}

CZamImg8u annotateMatch(const CZamImg8u& frame, CvPoint corner, int w, int h)
{
    CZamImg8u colour = inColour(frame);
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    cv::rectangle(pixels, cv::Rect(corner.x, corner.y, w, h), cv::Scalar(0, 220, 0), 1);
    // Pixel positions count from 0, hence w - 1: a box at x=10 with w=5 covers 10 to 14 and has
    // its centre at 12, while w=4 gives 11.5.
    const Tmpl2DPoint<float> centre{static_cast<float>(corner.x) + static_cast<float>(w - 1) / 2,
                                    static_cast<float>(corner.y) + static_cast<float>(h - 1) / 2};
    DrawCross(colour, centre, markerSize, green, 1);
    return colour;
}

}  // namespace zamcv
