// WideCircle: the pixels of OpenCV's 8-connected one-pixel circle (outline or
// filled) for any integer centre and radius, found row by row from the image
// instead of along the circle, so that the time depends on the image only.
#pragma once

#include <opencv2/core.hpp>

namespace zamdraw {

// Whether cv::circle(canvas, centre, radius, colour, thickness, LINE_8, 0) is
// exact and takes time bounded by the canvas: its integer arithmetic stays
// inside int and its walk along the circle is no longer than the canvas's sides.
bool openCVCircleIsBounded(const cv::Size& canvas, const cv::Point& centre, int radius);

// Whether the ring cv::circle draws with a thickness above 1 lies wholly
// outside the canvas. OpenCV draws it as a polygon inside the circle, at least
// radius * cos(2.5 degrees) from the centre once the radius is 15 or more, and
// widens each side by half the thickness; the test keeps a pixel's margin.
bool thickCircleMissesCanvas(const cv::Size& canvas, const cv::Point& centre, int radius,
                             int thickness);

// Paints what cv::circle paints with a thickness of 1 or less (filled when
// negative), LINE_8 and shift 0, for a radius of 0 or more.
void paintMidpointCircle(cv::Mat& canvas, const cv::Point& centre, int radius,
                         const cv::Scalar& colour, bool filled);

}  // namespace zamdraw
