// fuzz_vision: bytes read as a small image (PNG or JPEG through imdecode, or
// raw pixels after a header giving size and depth) and as the parameters of
// every exported operation: corners, refinement, tracking against a shifted
// copy, matching against a cut, markers and zamCvMat. Nothing may crash or
// trip a sanitizer; corners, matching and markers must equal OpenCV called
// directly.
// Sizes and parameters are bounded so that every run takes well under a second.
#include "FuzzInput.h"
#include "Fixtures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

const int kMaxSide = 96;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool identical(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() &&
           (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

// The first byte picks the form: 0 encoded, anything else raw with a
// width, a height and 8-bit pixels, or float pixels for an odd byte. An empty Mat when unusable.
cv::Mat readImage(zamfuzz::Input& in)
{
    const uint8_t form = in.byte();
    if (form == 0) {
        size_t size;
        const uint8_t* bytes = in.rest(size);
        const cv::Mat encoded(1, static_cast<int>(size), CV_8U, const_cast<uint8_t*>(bytes));
        cv::Mat grey;
        try {
            grey = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
        } catch (const cv::Exception&) {
            return {};
        }
        if (grey.empty() || grey.cols > kMaxSide || grey.rows > kMaxSide)
            return {};
        return grey;
    }
    const int width = in.inRange(1, kMaxSide);
    const int height = in.inRange(1, kMaxSide);
    cv::Mat pixels(height, width, CV_8U);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)  // odd forms carry float pixels, saturated
            pixels.at<uchar>(y, x) = form & 1 ? cv::saturate_cast<uchar>(in.anyFloat()) : in.byte();
    return pixels;
}

void fuzzCvMat(zamfuzz::Input& in, cv::Mat& grey)
{
    const int type = in.byte();
    const CvMat header = zamCvMat(grey.data, static_cast<int>(grey.step), grey.cols, grey.rows, type);
    check(header.data.ptr == grey.data && header.rows == grey.rows && header.cols == grey.cols &&
          header.step == static_cast<int>(grey.step) && CV_MAT_TYPE(header.type) == (type & 31));
}

void fuzzCorners(zamfuzz::Input& in, const cv::Mat& grey, const CZamImg8u& image)
{
    const double quality = in.inRange(0, 1000) / 1000.0;
    const double distance = in.inRange(-2, 200) / 4.0;
    const int maxCorners = in.inRange(-1, 200);
    const bool refine = in.byte() & 1;
    // OpenCV's own search on the same pixels, for a distance inside the
    // region's diagonal (a larger one counts as the diagonal).
    std::vector<cv::Point2f> expected;
    const bool comparable = maxCorners > 0 && quality > 0 && distance >= 0 &&
                            distance <= std::hypot(grey.cols, grey.rows);
    if (comparable)
        cv::goodFeaturesToTrack(grey, expected, maxCorners, quality, distance, cv::noArray(), 3,
                                false, 0.04);
    try {
        const CZamPointArray corners = FindCorner(image, quality, distance, refine, maxCorners, nullptr);
        check(corners.GetSize() <= std::max(maxCorners, 0));
        if (comparable && !refine)
            check(zamtest::toPoints(corners) == expected);
        CZamPointArray moved(corners);
        if (moved.GetSize() > 0) {
            moved.GetBuffer()[0] = {in.anyFloat(), in.anyFloat()};
            CornerSubPix(image, moved);
        }
    } catch (const cv::Exception&) {
    }
}

void fuzzTracking(zamfuzz::Input& in, const cv::Mat& grey, const CZamImg8u& image)
{
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, in.inRange(-8, 8) / 2.0, 0, 1,
                           in.inRange(-8, 8) / 2.0);
    cv::Mat shifted;
    cv::warpAffine(grey, shifted, shift, grey.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const CZamImg8u next = zamtest::toZam8u(shifted);
    std::vector<cv::Point2f> points;
    for (int n = in.inRange(0, 8); n > 0; --n)
        points.emplace_back(in.anyFloat(), in.anyFloat());
    CZamPointArray from = zamtest::toArray(points);
    CZamPointArray to;
    CZamStatusArray status;
    const int window = in.inRange(-1, 15);
    try {
        OptFlowPyrLK(image, next, from, to, status, nullptr, window, false);
        check(to.GetSize() == from.GetSize() && status.GetSize() == from.GetSize());
    } catch (const cv::Exception&) {
    } catch (const std::invalid_argument&) {
    }
}

void fuzzMatching(zamfuzz::Input& in, const cv::Mat& grey)
{
    const int w = in.inRange(1, grey.cols), h = in.inRange(1, grey.rows);
    const cv::Rect cut(in.inRange(0, grey.cols - w), in.inRange(0, grey.rows - h), w, h);
    const int method = in.inRange(-1, 6);
    cv::Mat floats;
    grey.convertTo(floats, CV_32F);
    const CZamImg32f image = zamtest::toZam32f(floats);
    const CZamImg32f templ = zamtest::toZam32f(floats(cut).clone());
    cv::Mat expected;
    bool refused = false;
    try {
        cv::matchTemplate(floats, floats(cut), expected, method);
    } catch (const cv::Exception&) {
        refused = true;
    }
    try {
        const CZamImg32f scores = MatchTemplate(image, templ, method);
        check(!refused && identical(zamtest::asMat(scores.iplImage()), expected));
    } catch (const cv::Exception&) {
        check(refused);
    }
}

void fuzzMarkers(zamfuzz::Input& in, const cv::Mat& grey)
{
    const float x = static_cast<float>(in.inRange(-300, 300)) / 2;
    const cv::Point2f centre(x, static_cast<float>(in.inRange(-300, 300)) / 2);
    const int size = in.inRange(-2, 400);
    const int thickness = in.inRange(-2, 8);
    const cv::Scalar colour(in.byte());
    const bool circle = in.byte() & 1;
    CZamImg8u image = zamtest::toZam8u(grey);
    cv::Mat expected = grey.clone();
    const cv::Point c = {convert({centre.x, centre.y}).x, convert({centre.x, centre.y}).y};
    bool refused = false;
    try {
        if (circle) {
            cv::circle(expected, c, size, colour, thickness, cv::LINE_8, 0);
        } else {
            const float a = static_cast<float>(size);
            const CvPoint v0 = convert({centre.x, centre.y - a}), v1 = convert({centre.x, centre.y + a});
            const CvPoint h0 = convert({centre.x - a, centre.y}), h1 = convert({centre.x + a, centre.y});
            cv::line(expected, {v0.x, v0.y}, {v1.x, v1.y}, colour, thickness, cv::LINE_8, 0);
            cv::line(expected, {h0.x, h0.y}, {h1.x, h1.y}, colour, thickness, cv::LINE_8, 0);
        }
    } catch (const cv::Exception&) {
        refused = true;
    }
    try {
        if (circle)
            DrawCircle(image, zamtest::toArray({centre}), size, cvScalar(colour), thickness);
        else
            DrawCross(image, Tmpl2DPoint<float>{centre.x, centre.y}, size, cvScalar(colour), thickness);
        check(!refused && identical(zamtest::asMat(image.iplImage()), expected));
    } catch (const cv::Exception&) {
        check(refused);
    }
}

}  // namespace

// Encoded images are held to a few thousand pixels before they are decoded.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    // OpenCV reads its image size limit as it loads, before this runs: a run
    // started without the limit starts again with it, so that an encoded
    // image that declares a huge size is refused before its pixels are
    // allocated (setting it here alone left every run at OpenCV's gigapixel).
    if (!std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS")) {
        setenv("OPENCV_IO_MAX_IMAGE_PIXELS", "16384", 1);
        execv("/proc/self/exe", *argv);
        std::abort();  // no bounded run could start
    }
    cv::setNumThreads(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zamfuzz::Input in(data, size);
    // Parameters come first, so that the encoded form can take the rest.
    uint8_t parameters[64];
    for (uint8_t& p : parameters)
        p = in.byte();
    cv::Mat grey = readImage(in);
    if (grey.empty())
        return 0;
    zamfuzz::Input params(parameters, sizeof parameters);
    const CZamImg8u image = zamtest::toZam8u(grey);
    fuzzCvMat(params, grey);
    fuzzCorners(params, grey, image);
    fuzzTracking(params, grey, image);
    fuzzMatching(params, grey);
    fuzzMarkers(params, grey);
    return 0;
}
