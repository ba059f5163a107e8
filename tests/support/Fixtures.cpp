// Test fixtures: data files, procedural textures and image conversions.
#include "Fixtures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <fstream>
#include <random>

namespace zamtest {

std::optional<std::string> dataFile(const std::string& name)
{
    const std::string path = std::string(ZAM_TEST_DATA_DIR) + "/" + name;
    // Being able to open the file for reading is the test of its presence.
    if (!std::ifstream(path).good())
        return std::nullopt;
    return path;
}

cv::Mat loadGrey(const std::string& name)
{
    const std::optional<std::string> path = dataFile(name);
    // The Mat is empty both for an absent file and for one imread cannot decode.
    return path ? cv::imread(*path, cv::IMREAD_GRAYSCALE) : cv::Mat();
}

// The seed alone fixes the shapes: dx and dy never affect the random draws, so calls with equal
// size and seed differ only by the shift.
cv::Mat texture(cv::Size size, unsigned seed, double dx, double dy)
{
    // Render at 4x with the shift, then area-average down: sub-pixel shifts of
    // one scene give consistent, anti-aliased frames.
    const int scale = 4;
    const int shift = 4;  // fractional bits of the drawing coordinates
    cv::Mat big(size * scale, CV_8UC1, cv::Scalar(96));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    auto at = [&](double v, double offset) {
        // Converts to fixed point in the 4x image: v = 10 with offset 0.25 gives (40 + 1) * 16 =
        // 656.
        return cvRound((v * scale + offset * scale) * (1 << shift));
    };
    // Grows with the area: 160 x 120 gives 32 + 8 = 40 shapes.
    const int shapes = size.area() / 600 + 8;
    for (int i = 0; i < shapes; ++i) {
        const double x = unit(random) * size.width;
        const double y = unit(random) * size.height;
        const double w = 4 + unit(random) * 18;
        const double h = 4 + unit(random) * 18;
        const cv::Scalar grey(20 + unit(random) * 215);
        if (i % 2) {
            cv::rectangle(big, cv::Point(at(x, dx), at(y, dy)),
                          cv::Point(at(x + w, dx), at(y + h, dy)), grey, cv::FILLED,
                          cv::LINE_AA, shift);
        } else {
            // The radius is a length, so it is scaled with offset 0 and stays the same under a
            // shift.
            cv::circle(big, cv::Point(at(x, dx), at(y, dy)), at(w / 2, 0), grey, cv::FILLED,
                       cv::LINE_AA, shift);
        }
    }
    cv::Mat small;
    cv::resize(big, small, size, 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(3, 3), 0.6);
    return small;
}

namespace {

template <class Image>
Image copyInto(const cv::Mat& pixels)
{
    Image image(pixels.cols, pixels.rows, pixels.channels());
    // The image was created with the Mat's size and channels, so the copy lands in its own pixels
    // through the header.
    pixels.copyTo(asMat(image.writableIplImage()));
    return image;
}

}  // namespace

CZamImg8u toZam8u(const cv::Mat& grey)
{
    // Only the depth is checked; copyInto carries over any channel count.
    CV_Assert(grey.depth() == CV_8U);
    return copyInto<CZamImg8u>(grey);
}

CZamImg32f toZam32f(const cv::Mat& pixels)
{
    cv::Mat floats;
    // Values are converted without scaling: 255 becomes 255.0f.
    pixels.convertTo(floats, CV_32F);
    return copyInto<CZamImg32f>(floats);
}

cv::Mat asMat(const IplImage* image)
{
    // No pixels are copied, so the Mat must not outlive the image's storage.
    return cv::cvarrToMat(image);
}

std::vector<cv::Point2f> toPoints(const CZamPointArray& points)
{
    const Tmpl2DPoint<float>* data = points.GetData();
    std::vector<cv::Point2f> out;
    for (int i = 0; i < points.GetSize(); ++i)
        out.emplace_back(data[i].x, data[i].y);
    return out;
}

CZamPointArray toArray(const std::vector<cv::Point2f>& points)
{
    CZamPointArray out;
    out.SetSize(static_cast<int>(points.size()));
    // The raw copy relies on both point types being two floats, x then y. An empty vector's data()
    // may be null, which memcpy must not receive.
    if (!points.empty())
        std::memcpy(out.GetBuffer(), points.data(), points.size() * sizeof(cv::Point2f));
    return out;
}

}  // namespace zamtest
