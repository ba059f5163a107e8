// WideCircle: the pixels of OpenCV's 8-connected circles (one-pixel outline,
// filled, or a thick ring) for any integer centre and radius, found from the
// image's rows instead of along the circle, so that the time depends on the
// image only.
#pragma once

#include <opencv2/core.hpp>

namespace zamdraw {

// Whether cv::circle(canvas, centre, radius, colour, thickness, LINE_8, 0) is
// exact and takes time bounded by the canvas: its integer arithmetic stays
// inside int and its walk along the circle is no longer than the canvas's sides.
bool openCVCircleIsBounded(const cv::Size& canvas, const cv::Point& centre, int radius);

// Paints what cv::circle paints with a thickness of 1 or less (filled when
// negative), LINE_8 and shift 0, for a radius of 0 or more.
void paintMidpointCircle(cv::Mat& canvas, const cv::Point2l& centre, int radius,
                         const cv::Scalar& colour, bool filled);

// Paints what cv::circle paints with a thickness from 2 to 32767, LINE_8 and
// shift 0, for a radius of 0 or more; where OpenCV's coordinates would pass
// the int range, the ring it describes.
void paintThickCircle(cv::Mat& canvas, const cv::Point& centre, int radius,
                      const cv::Scalar& colour, int thickness);

}  // namespace zamdraw
