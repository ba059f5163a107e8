// WideCircle: OpenCV's midpoint circle (imgproc's Circle) rebuilt per image row.
//
// OpenCV walks the first octant from (radius, 0): at step dy its dx is the
// largest integer with dx * dx + dy * dy <= radius * radius, and it stops after
// the last dy with dx >= dy, D. Each step paints the eight mirror images of
// (dx, dy), or for a filled circle the spans between them. Row cy + t therefore
// holds, for t <= D, the points cx +- dx(t); and cx +- s for every s <= D with
// dx(s) == t. Worked example, radius 2: dx(0) = 2, dx(1) = 1, D = 1; row cy
// holds cx +- 2, row cy +- 1 holds cx +- 1, row cy +- 2 holds cx +- 0 and cx +- 1.
#include "WideCircle.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zamdraw {

namespace {

// OpenCV's loop keeps |centre| + 2 * radius inside int within this bound.
const int kCoordinateLimit = 1 << 29;

// floor(sqrt(n)) for 0 <= n < 2^63: the double estimate corrected to exact.
int64_t isqrt(int64_t n)
{
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n)
        --root;
    while ((root + 1) * (root + 1) <= n)
        ++root;
    return root;
}

// One circle: its centre, the square of its radius, and D.
struct Octant
{
    int64_t cx, cy, r2, last;

    int64_t dxAt(int64_t dy) const { return isqrt(r2 - dy * dy); }
};

// D: dx(dy) >= dy holds up to about radius / sqrt(2); the estimate is exact
// after a step either way.
int64_t lastStep(int64_t radius, int64_t r2)
{
    int64_t dy = isqrt(r2 / 2);
    while (dy > 0 && isqrt(r2 - dy * dy) < dy)
        --dy;
    while (dy + 1 <= radius && isqrt(r2 - (dy + 1) * (dy + 1)) >= dy + 1)
        ++dy;
    return dy;
}

// Paints columns from..to (inclusive, clipped to the canvas) of one row.
void paintSpan(cv::Mat& canvas, int row, int64_t from, int64_t to, const cv::Scalar& colour)
{
    const int64_t left = std::max<int64_t>(from, 0);
    const int64_t right = std::min<int64_t>(to, canvas.cols - 1);
    if (left > right)
        return;
    canvas.row(row).colRange(static_cast<int>(left), static_cast<int>(right) + 1).setTo(colour);
}

// The offsets s <= D with dx(s) == t, as [low, high]; empty when low > high.
void stepsReaching(const Octant& o, int64_t t, int64_t& low, int64_t& high)
{
    high = std::min(o.last, o.dxAt(t));
    const int64_t beyond = (t + 1) * (t + 1);
    low = o.r2 >= beyond ? isqrt(o.r2 - beyond) + 1 : 0;
    if (high >= 0 && o.dxAt(high) != t)
        low = high + 1;
}

void paintRow(cv::Mat& canvas, const Octant& o, int row, const cv::Scalar& colour, bool filled)
{
    const int64_t t = std::abs(row - o.cy);
    if (t * t > o.r2)  // t <= 2^32, so the square fits
        return;
    int64_t low, high;
    stepsReaching(o, t, low, high);
    if (t <= o.last) {
        const int64_t dx = o.dxAt(t);
        if (filled) {
            paintSpan(canvas, row, o.cx - dx, o.cx + dx, colour);
            return;
        }
        paintSpan(canvas, row, o.cx - dx, o.cx - dx, colour);
        paintSpan(canvas, row, o.cx + dx, o.cx + dx, colour);
    }
    if (low > high)
        return;
    if (filled) {
        paintSpan(canvas, row, o.cx - high, o.cx + high, colour);
        return;
    }
    paintSpan(canvas, row, o.cx - high, o.cx - low, colour);
    paintSpan(canvas, row, o.cx + low, o.cx + high, colour);
}

}  // namespace

bool openCVCircleIsBounded(const cv::Size& canvas, const cv::Point& centre, int radius)
{
    return radius <= canvas.width + canvas.height && std::abs(int64_t{centre.x}) < kCoordinateLimit &&
           std::abs(int64_t{centre.y}) < kCoordinateLimit;
}

void paintMidpointCircle(cv::Mat& canvas, const cv::Point2l& centre, int radius,
                         const cv::Scalar& colour, bool filled)
{
    const int64_t r = radius;
    const Octant o{centre.x, centre.y, r * r, lastStep(r, r * r)};
    const int64_t top = std::max<int64_t>(o.cy - r, 0);
    const int64_t bottom = std::min<int64_t>(o.cy + r, canvas.rows - 1);
    for (int64_t row = top; row <= bottom; ++row)
        paintRow(canvas, o, static_cast<int>(row), colour, filled);
}

}  // namespace zamdraw
