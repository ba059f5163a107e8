// Alignment: the template's sums and Hessian, and the inverse-compositional
// steps. The frame is sampled with exact bilinear weights: OpenCV's warps
// round each position to 1/32 pixel, coarser than the alignment resolves.
#include "track/Alignment.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace zamcv {

namespace {

// Most steps of one alignment; from a good start it takes two or three.
const int maxSteps = 30;
// A step that moves no corner of the template further is the last.
const double convergedPx = 1e-3;
// A patch whose pixels vary by less (in grey levels, root mean square) is flat.
const double flatContrast = 0.5;

// Calls visit(u, v, value) for every pixel (u, v) of the square of `radius`
// seen through `warp`, row by row, with the value of `grey` at that point
// interpolated bilinearly. The square must fit.
template <typename Visit>
void sample(const cv::Mat& grey, const Warp& warp, int radius, Visit visit)
{
    for (int v = -radius; v <= radius; ++v) {
        const double rowX = warp(0, 1) * v + warp(0, 2);
        const double rowY = warp(1, 1) * v + warp(1, 2);
        for (int u = -radius; u <= radius; ++u) {
            const double x = warp(0, 0) * u + rowX;
            const double y = warp(1, 0) * u + rowY;
            const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);  // not negative
            const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
            const uchar* top = grey.ptr<uchar>(y0) + x0;
            const uchar* bottom = top + grey.step[0];
            const float upper = top[0] + fx * (top[1] - top[0]);
            const float lower = bottom[0] + fx * (bottom[1] - bottom[0]);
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

}  // namespace

Warp identityAt(cv::Point2d position)
{
    return {1, 0, position.x, 0, 1, position.y};
}

bool fitsIn(const Warp& warp, cv::Size size)
{
    const int r = templateRadius + 1;
    for (const cv::Point2d corner : {cv::Point2d(-r, -r), {r, -r}, {-r, r}, {r, r}}) {
        const cv::Vec2d at = warp * cv::Vec3d(corner.x, corner.y, 1);
        // Written so that NaN fails: the pixel to the right and the one below are read too.
        if (!(at[0] >= 0 && at[0] < size.width - 1 && at[1] >= 0 && at[1] < size.height - 1))
            return false;
    }
    return true;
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
    // One pixel of border around the template, for the gradients.
    const int side = templateSide + 2;
    cv::Mat1f patch(side, side);
    sample(grey, warp, templateRadius + 1, [&](int u, int v, float value) {
        patch(v + templateRadius + 1, u + templateRadius + 1) = value;
    });
    cv::Mat1f dx, dy;
    cv::Sobel(patch, dx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(patch, dy, CV_32F, 0, 1, 3, 1.0 / 8);
    const cv::Rect inner(1, 1, templateSide, templateSide);
    const cv::Scalar mean = cv::mean(patch(inner));
    const double norm = cv::norm(patch(inner) - mean);
    if (!(norm > flatContrast * templateSide))
        return nullptr;

    auto made = std::make_shared<PointTemplate>();
    cv::Matx66d hessian = cv::Matx66d::zeros();
    made->descentSum = made->descentDotValues = cv::Vec6d::all(0);
    int i = 0;
    for (int v = -templateRadius; v <= templateRadius; ++v)
        for (int u = -templateRadius; u <= templateRadius; ++u, ++i) {
            const int row = v + templateRadius + 1, col = u + templateRadius + 1;
            made->values[i] = static_cast<float>((patch(row, col) - mean[0]) / norm);
            made->gradientX[i] = static_cast<float>(dx(row, col) / norm);
            made->gradientY[i] = static_cast<float>(dy(row, col) / norm);
            const cv::Vec6d d = descent(u, v, made->gradientX[i], made->gradientY[i]);
            hessian += d * d.t();
            made->descentSum += d;
            made->descentDotValues += d * static_cast<double>(made->values[i]);
        }
    if (!cv::invert(hessian, made->inverseHessian, cv::DECOMP_CHOLESKY))
        return nullptr;
    return made;
}

Alignment align(const cv::Mat& grey, const PointTemplate& patch, const Warp& start)
{
    Alignment result{Alignment::unconverged, start, std::nan("")};
    for (int step = 0; step < maxSteps; ++step) {
        if (!fitsIn(result.warp, grey.size())) {
            result.outcome = Alignment::outside;
            return result;
        }
        // One pass: the patch's sum and sum of squares, its products with the
        // template, and with the steepest-descent images of the template.
        double sum = 0, squares = 0, dotValues = 0;
        double gx = 0, gy = 0, gxu = 0, gxv = 0, gyu = 0, gyv = 0;
        int i = 0;
        sample(grey, result.warp, templateRadius, [&](int u, int v, float value) {
            const double x = patch.gradientX[i] * value, y = patch.gradientY[i] * value;
            sum += value;
            squares += static_cast<double>(value) * value;
            dotValues += static_cast<double>(patch.values[i]) * value;
            gx += x;
            gy += y;
            gxu += x * u;
            gxv += x * v;
            gyu += y * u;
            gyv += y * v;
            ++i;
        });
        const double mean = sum / templatePixels;
        const double norm = std::sqrt(std::max(0.0, squares - sum * mean));
        if (!(norm > flatContrast * templateSide)) {
            result.outcome = Alignment::flat;
            return result;
        }
        result.score = dotValues / norm;
        // The steepest-descent images against the zero-mean, unit-norm patch
        // less the template.
        const cv::Vec6d raw(gxu, gxv, gyu, gyv, gx, gy);
        const cv::Vec6d error = (raw - mean * patch.descentSum) * (1 / norm) - patch.descentDotValues;
        const cv::Vec6d p = patch.inverseHessian * error;
        const cv::Matx33d increment(1 + p[0], p[1], p[4], p[2], 1 + p[3], p[5], 0, 0, 1);
        const cv::Matx33d next = square(result.warp) * increment.inv();
        const Warp moved = next.get_minor<2, 3>(0, 0);
        const double gap = largestGap(moved, result.warp);
        result.warp = moved;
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
