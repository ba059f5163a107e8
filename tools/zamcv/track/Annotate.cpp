// Annotate: crosses and circles from DrawCross and DrawCircle on a colour copy.
#include "track/Annotate.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace zamcv {

namespace {

const CvScalar green = cvScalar(0, 220, 0, 0);  // blue, green, red
const CvScalar yellow = cvScalar(0, 220, 255, 0);

}  // namespace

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

CZamImg8u annotateMatch(const CZamImg8u& picture, const std::vector<CvPoint>& corners, int w,
                        int h)
{
    CZamImg8u colour = inColour(picture);
    const MarkerStyle style = markerStyleFor(colour.roiWidth(), colour.roiHeight());
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    for (auto corner = corners.rbegin(); corner != corners.rend(); ++corner) {
        const bool best = corner + 1 == corners.rend();
        cv::rectangle(pixels, cv::Rect(corner->x, corner->y, w, h),
                      cv::Scalar(best ? green : yellow), style.thickness);
    }
    const CvPoint best = corners.front();
    const Tmpl2DPoint<float> centre{static_cast<float>(best.x) + static_cast<float>(w - 1) / 2,
                                    static_cast<float>(best.y) + static_cast<float>(h - 1) / 2};
    DrawCross(colour, centre, style.size, green, style.thickness);
    return colour;
}

}  // namespace zamcv
