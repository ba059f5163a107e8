// Alignment: the template's sums and Hessian, and the inverse-compositional
// steps. The frame is sampled with exact bilinear weights: OpenCV's warps
// round each position to 1/32 pixel, coarser than the alignment resolves.
#include "track/Alignment.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace zamcv {

namespace {

// Most steps of one alignment; from a good start it takes two or three.
const int maxSteps = 30;
// A step that moves no corner of the template further is the last.
const double convergedPx = 3e-3;
// A patch whose pixels vary by less (in grey levels, root mean square) is flat.
const double flatContrast = 0.5;

// Calls visit(u, v, value) for every pixel (u, v) of the square of `radius`
// seen through `warp`, `step` apart, row by row, with the value of `grey` at
// that point interpolated bilinearly. The square must fit.
template <typename Visit>
void sample(const cv::Mat& grey, const Warp& warp, int radius, int step, Visit visit)
{
    // Positions relative to the integer pixel nearest the warp's origin, so
    // that floats keep them exact to far below a pixel's thousandth.
    const int originX = static_cast<int>(warp(0, 2)), originY = static_cast<int>(warp(1, 2));
    const float a = static_cast<float>(warp(0, 0)), b = static_cast<float>(warp(0, 1));
    const float c = static_cast<float>(warp(1, 0)), d = static_cast<float>(warp(1, 1));
    const float tx = static_cast<float>(warp(0, 2) - originX);
    const float ty = static_cast<float>(warp(1, 2) - originY);
    const uchar* origin = grey.ptr<uchar>(originY) + originX;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(grey.step[0]);
    for (int v = -radius; v <= radius; v += step) {
        const float rowX = b * static_cast<float>(v) + tx, rowY = d * static_cast<float>(v) + ty;
        for (int u = -radius; u <= radius; u += step) {
            const float x = a * static_cast<float>(u) + rowX, y = c * static_cast<float>(u) + rowY;
            const float floorX = std::floor(x), floorY = std::floor(y);
            const float fx = x - floorX, fy = y - floorY;
            const uchar* top = origin + static_cast<std::ptrdiff_t>(floorY) * stride +
                               static_cast<std::ptrdiff_t>(floorX);
            const uchar* bottom = top + stride;
            const float upper = top[0] + fx * static_cast<float>(top[1] - top[0]);
            const float lower = bottom[0] + fx * static_cast<float>(bottom[1] - bottom[0]);
            visit(u, v, upper + fy * (lower - upper));
        }
    }
}

cv::Matx33d square(const Warp& warp)
{
    return {warp(0, 0), warp(0, 1), warp(0, 2), warp(1, 0), warp(1, 1), warp(1, 2), 0, 0, 1};
}

// The warp's steepest-descent row at (u, v) for gradient (gx, gy): the
// gradient times the Jacobian of the six parameters a00-1, a01, a10, a11-1,
// tx, ty at the identity.
cv::Vec6d descent(int u, int v, double gx, double gy)
{
    return {gx * u, gx * v, gy * u, gy * v, gx, gy};
}

// What one step needs of the patch under a warp, over the grid: its sum and
// sum of squares, its products with the template's values, and with the
// template's gradients, alone and times u and v (the steepest-descent images).
// The patch's values are taken less its first, so that float sums keep their
// digits: every use of them is unchanged by an offset.
struct Sums
{
    double sum, squares, dotValues, gx, gy, gxu, gxv, gyu, gyv;
};

Sums sumsOf(const cv::Mat& grey, const PointTemplate& patch, const Warp& warp)
{
    alignas(16) std::array<float, gridPixels> seen;
    int i = 0;
    sample(grey, warp, templateRadius, gridStep, [&](int, int, float value) { seen[i++] = value; });
    const float offset = seen[0];
    static_assert(gridSide % 4 == 0, "rows of whole vectors");
    alignas(16) static const std::array<float, gridSide> us = [] {
        std::array<float, gridSide> u;
        for (int k = 0; k < gridSide; ++k)
            u[k] = static_cast<float>(gridStep * k - templateRadius);
        return u;
    }();
    using cv::v_float32x4;
    const v_float32x4 zero = cv::v_setzero_f32(), shift = cv::v_setall_f32(offset);
    v_float32x4 sum = zero, squares = zero, dot = zero, gx = zero, gy = zero, gxu = zero,
                gyu = zero;
    double gxv = 0, gyv = 0;
    for (int row = 0; row < gridSide; ++row) {
        v_float32x4 rowX = zero, rowY = zero;
        for (int k = 0; k < gridSide; k += 4) {
            const int at = row * gridSide + k;
            const v_float32x4 value = cv::v_load(seen.data() + at) - shift;
            const v_float32x4 x = cv::v_load(patch.gradientX.data() + at) * value;
            const v_float32x4 y = cv::v_load(patch.gradientY.data() + at) * value;
            const v_float32x4 u = cv::v_load(us.data() + k);
            sum += value;
            squares += value * value;
            dot += cv::v_load(patch.values.data() + at) * value;
            rowX += x;
            rowY += y;
            gxu += x * u;
            gyu += y * u;
        }
        gx += rowX;
        gy += rowY;
        const double v = gridStep * row - templateRadius;
        gxv += v * cv::v_reduce_sum(rowX);
        gyv += v * cv::v_reduce_sum(rowY);
    }
    return {cv::v_reduce_sum(sum),
            cv::v_reduce_sum(squares),
            cv::v_reduce_sum(dot),
            cv::v_reduce_sum(gx),
            cv::v_reduce_sum(gy),
            cv::v_reduce_sum(gxu),
            gxv,
            cv::v_reduce_sum(gyu),
            gyv};
}

}  // namespace

Warp identityAt(cv::Point2d position)
{
    return {1, 0, position.x, 0, 1, position.y};
}

bool fitsIn(const Warp& warp, cv::Size size)
{
    const int r = templateRadius + templateBorder;
    for (const cv::Point2d corner : {cv::Point2d(-r, -r), {r, -r}, {-r, r}, {r, r}}) {
        const cv::Vec2d at = warp * cv::Vec3d(corner.x, corner.y, 1);
        // Written so that NaN fails: the pixel to the right and the one below are read too.
        if (!(at[0] >= 0 && at[0] < size.width - 1 && at[1] >= 0 && at[1] < size.height - 1))
            return false;
    }
    return true;
}

cv::Mat smoothedForAlignment(const cv::Mat& grey)
{
    cv::Mat smoothed;
    cv::GaussianBlur(grey, smoothed, cv::Size(5, 5), 1, 1, cv::BORDER_REFLECT_101);
    return smoothed;
}

double largestGap(const Warp& a, const Warp& b)
{
    const int r = templateRadius;
    double gap = 0;
    for (const cv::Point2d corner : {cv::Point2d(-r, -r), {r, -r}, {-r, r}, {r, r}}) {
        const cv::Vec3d c(corner.x, corner.y, 1);
        gap = std::max(gap, cv::norm(a * c - b * c));
    }
    return gap;
}

std::shared_ptr<const PointTemplate> PointTemplate::at(const cv::Mat& grey, const Warp& warp)
{
    // A border around the template for the gradients.
    const int border = templateBorder;
    const int side = templateSide + 2 * border;
    cv::Mat1f patch(side, side);
    sample(grey, warp, templateRadius + border, 1, [&](int u, int v, float value) {
        patch(v + templateRadius + border, u + templateRadius + border) = value;
    });
    cv::Mat1f dx, dy;
    cv::Sobel(patch, dx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(patch, dy, CV_32F, 0, 1, 3, 1.0 / 8);
    // The grid's values, their mean and norm.
    std::array<float, gridPixels> values;
    int i = 0;
    for (int v = -templateRadius; v <= templateRadius; v += gridStep)
        for (int u = -templateRadius; u <= templateRadius; u += gridStep)
            values[i++] = patch(v + templateRadius + border, u + templateRadius + border);
    const cv::Mat1f grid(1, gridPixels, values.data());
    const cv::Scalar mean = cv::mean(grid);
    const double norm = cv::norm(grid - mean);
    if (!(norm > flatContrast * gridSide))
        return nullptr;

    auto made = std::make_shared<PointTemplate>();
    cv::Matx66d hessian = cv::Matx66d::zeros();
    made->descentSum = made->descentDotValues = cv::Vec6d::all(0);
    i = 0;
    for (int v = -templateRadius; v <= templateRadius; v += gridStep)
        for (int u = -templateRadius; u <= templateRadius; u += gridStep, ++i) {
            const int row = v + templateRadius + border, col = u + templateRadius + border;
            made->values[i] = static_cast<float>((values[i] - mean[0]) / norm);
            made->gradientX[i] = static_cast<float>(dx(row, col) / norm);
            made->gradientY[i] = static_cast<float>(dy(row, col) / norm);
            const cv::Vec6d d = descent(u, v, made->gradientX[i], made->gradientY[i]);
            hessian += d * d.t();
            made->descentSum += d;
            made->descentDotValues += d * static_cast<double>(made->values[i]);
        }
    // Cholesky's invert returns 0 for a Hessian that is not positive definite.
    if (cv::invert(hessian, made->inverseHessian, cv::DECOMP_CHOLESKY) == 0.0)
        return nullptr;
    return made;
}

Alignment align(const cv::Mat& grey, const PointTemplate& patch, const Warp& start)
{
    Alignment result{Alignment::unconverged, start, std::nan("")};
    double damping = 1, lastGap = HUGE_VAL;
    for (int step = 0; step < maxSteps; ++step) {
        if (!fitsIn(result.warp, grey.size())) {
            result.outcome = Alignment::outside;
            return result;
        }
        const Sums sums = sumsOf(grey, patch, result.warp);
        const double sum = sums.sum, squares = sums.squares, dotValues = sums.dotValues;
        const double gx = sums.gx, gy = sums.gy, gxu = sums.gxu, gxv = sums.gxv, gyu = sums.gyu,
                     gyv = sums.gyv;
        const double mean = sum / gridPixels;
        const double norm = std::sqrt(std::max(0.0, squares - sum * mean));
        if (!(norm > flatContrast * gridSide)) {
            result.outcome = Alignment::flat;
            return result;
        }
        result.score = dotValues / norm;
        // The steepest-descent images against the zero-mean, unit-norm patch
        // less the template.
        const cv::Vec6d raw(gxu, gxv, gyu, gyv, gx, gy);
        const cv::Vec6d error =
            (raw - mean * patch.descentSum) * (1 / norm) - patch.descentDotValues;
        // Where a step moved further than the one before, the steps overshoot
        // (in a weak direction of the Hessian): those after it are halved.
        const cv::Vec6d p = patch.inverseHessian * error * damping;
        const cv::Matx33d increment(1 + p[0], p[1], p[4], p[2], 1 + p[3], p[5], 0, 0, 1);
        const cv::Matx33d next = square(result.warp) * increment.inv();
        const Warp moved = next.get_minor<2, 3>(0, 0);
        const double gap = largestGap(moved, result.warp);
        result.warp = moved;
        if (gap > lastGap)
            damping /= 2;
        lastGap = gap;
        if (!(gap >= convergedPx)) {
            result.outcome = std::isfinite(gap) ? Alignment::converged : Alignment::unconverged;
            return result;
        }
    }
    return result;
}

bool degenerate(const Warp& warp)
{
    cv::Matx22d linear = warp.get_minor<2, 2>(0, 0);
    cv::Matx21d scales;
    cv::SVD::compute(linear, scales);
    const double largest = scales(0), smallest = scales(1);
    return !(smallest >= 0.25 && largest <= 4 && largest <= 2 * smallest);
}

}  // namespace zamcv
