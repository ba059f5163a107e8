// Annotate: crosses and circles from DrawCross and DrawCircle on a colour copy.
#include "track/Annotate.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace zamcv {

namespace {

const CvScalar green = cvScalar(0, 220, 0, 0);  // blue, green, red
const CvScalar yellow = cvScalar(0, 220, 255, 0);

// The rank (1 for the best) inside the box's top left corner, on a dark band.
void labelRank(cv::Mat& pixels, const CvPoint& corner, int rank, const cv::Scalar& colour,
               const MarkerStyle& style)
{
    // At least 0.4 keeps the digits legible: a marker size of 3 would give 0.375, while 11 gives
    // 1.375.
    const std::string text = std::to_string(rank);
    const double scale = std::max(0.4, style.size / 8.0);
    int baseline = 0;
    const cv::Size size =
        cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, style.thickness, &baseline);
    // Moved in past the box's line, so that the band does not cover the corner of the box.
    const cv::Point origin(corner.x + style.thickness + 1, corner.y + style.thickness + 1);
    cv::rectangle(pixels, cv::Rect(origin, cv::Size(size.width + 2, size.height + baseline + 2)),
                  cv::Scalar(0, 0, 0), cv::FILLED);
    // putText takes the left end of the text's baseline, not its top, hence the text height added
    // to y. The extra 1 each way centres the text in a band made 2 pixels larger.
    cv::putText(pixels, text, origin + cv::Point(1, size.height + 1), cv::FONT_HERSHEY_SIMPLEX,
                scale, colour, style.thickness);
}

}  // namespace

// Size follows the smaller side and never drops below 3; lines are 1 thick until the larger side
// reaches 640, then at least 2. So 640 x 480 gives size 5 and thickness 2, and 1920 x 1080 gives
// 11 and 3.
MarkerStyle markerStyleFor(int width, int height)
{
    const int side = std::min(width, height);
    const int size = std::max(3, static_cast<int>(std::lround(side / 100.0)));
    const int thickness = std::max(width, height) >= 640 ? std::max(2, side / 360) : 1;
    return {size, thickness};
}

CZamImg8u inColour(const CZamImg8u& picture)
{
    if (picture.iplImage()->nChannels == 3)
        return picture;
    CZamImg8u colour(picture.roiWidth(), picture.roiHeight(), 3);
    // A header over the pixels of `colour`, not a copy. cvtColor fills them in place because size
    // and type already match; otherwise it would allocate a new buffer and leave `colour`
    // unwritten.
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    cv::cvtColor(cv::cvarrToMat(picture.iplImage()), pixels, cv::COLOR_GRAY2BGR);
    return colour;
}

CZamImg8u annotateCorners(const CZamImg8u& picture, const CZamPointArray& corners)
{
    CZamImg8u colour = inColour(picture);
    const MarkerStyle style = markerStyleFor(colour.roiWidth(), colour.roiHeight());
    DrawCross(colour, corners, style.size, green, style.thickness);
    return colour;
}

// `corners` must hold at least one corner, since the first is read unconditionally for the cross.
CZamImg8u annotateMatch(const CZamImg8u& picture, const std::vector<CvPoint>& corners, int w, int h)
{
    CZamImg8u colour = inColour(picture);
    const MarkerStyle style = markerStyleFor(colour.roiWidth(), colour.roiHeight());
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    for (auto corner = corners.rbegin(); corner != corners.rend(); ++corner) {
        const bool best = corner + 1 == corners.rend();
        const cv::Scalar boxColour(best ? green : yellow);
        cv::rectangle(pixels, cv::Rect(corner->x, corner->y, w, h), boxColour, style.thickness);
        // The distance to rend() is the rank: of three corners, the last is visited first and gets
        // 3, and the front one gets 1.
        if (corners.size() > 1)
            labelRank(pixels, *corner, static_cast<int>(corners.rend() - corner), boxColour, style);
    }
    const CvPoint best = corners.front();
    // A box w wide covers x to x + w - 1, so its centre may fall on a half pixel: x = 10 and w = 4
    // give 11.5.
    const Tmpl2DPoint<float> centre{static_cast<float>(best.x) + static_cast<float>(w - 1) / 2,
                                    static_cast<float>(best.y) + static_cast<float>(h - 1) / 2};
    DrawCross(colour, centre, style.size, green, style.thickness);
    return colour;
}

}  // namespace zamcv
