// Corner benchmarks: FindCorner (with and without refinement, with temporary
// and with caller-supplied scratch images) and CornerSubPix against the
// OpenCV calls they wrap, on one 640x480 frame for 100 and 1000 corners.
#include "BenchSupport.h"

#include <ZamOpenCVTools.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const double kQuality = 0.001;
const double kMinDistance = 5;
const cv::Size kWindow(5, 5);
const cv::Size kZeroZone(-1, -1);
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT, 10, double(0.1f));

// The shared photograph, or blurred noise of its size when it is absent.
cv::Mat frame()
{
    cv::Mat grey = zambench::loadGrey("basketball1.png");
    if (!grey.empty())
        return grey;
    grey.create(480, 640, CV_8UC1);
    cv::theRNG().state = 1;
    cv::randu(grey, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(0, 0), 3);
    return grey;
}

CZamImg8u toZam(const cv::Mat& grey)
{
    CZamImg8u image(grey.cols, grey.rows, 1);
    grey.copyTo(cv::cvarrToMat(image.writableIplImage()));
    return image;
}

std::vector<cv::Point2f> openCVSearch(const cv::Mat& grey, int maximum)
{
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(grey, corners, maximum, kQuality, kMinDistance, cv::noArray(), 3,
                            false, 0.04);
    return corners;
}

struct Inputs
{
    cv::Mat grey = frame();
    CZamImg8u image = toZam(grey);
    CZamImg32f scratch[2] = {CZamImg32f(grey.cols, grey.rows, 1),
                             CZamImg32f(grey.cols, grey.rows, 1)};
};

void registerFindCorner(const std::shared_ptr<Inputs>& in, int maximum, const std::string& size)
{
    for (const bool refine : {false, true}) {
        zambench::registerPair(
            refine ? "FindCornerRefined" : "FindCorner", size,
            [in, maximum, refine] {
                benchmark::DoNotOptimize(
                    FindCorner(in->image, kQuality, kMinDistance, refine, maximum, nullptr));
            },
            [in, maximum, refine] {
                std::vector<cv::Point2f> corners = openCVSearch(in->grey, maximum);
                if (refine)
                    cv::cornerSubPix(in->grey, corners, kWindow, kZeroZone, kCriteria);
                benchmark::DoNotOptimize(corners.data());
            });
    }
    // The same search with the caller's scratch images: the difference from
    // FindCorner is the cost of the two temporaries.
    zambench::registerPair(
        "FindCornerScratch", size,
        [in, maximum] {
            benchmark::DoNotOptimize(
                FindCorner(in->image, kQuality, kMinDistance, false, maximum, in->scratch));
        },
        [in, maximum] { benchmark::DoNotOptimize(openCVSearch(in->grey, maximum).data()); });
}

// Both sides restore the unrefined corners into storage they already own, then
// refine them.
void registerCornerSubPix(const std::shared_ptr<Inputs>& in, int maximum,
                          const std::string& size)
{
    const std::vector<cv::Point2f> start = openCVSearch(in->grey, maximum);
    auto points = std::make_shared<CZamPointArray>();
    points->SetSize(static_cast<int>(start.size()));
    auto corners = std::make_shared<std::vector<cv::Point2f>>(start);
    zambench::registerPair(
        "CornerSubPix", size,
        [in, start, points] {
            std::memcpy(points->GetBuffer(), start.data(), start.size() * sizeof(cv::Point2f));
            CornerSubPix(in->image, *points);
            benchmark::DoNotOptimize(points->GetData());
        },
        [in, start, corners] {
            std::copy(start.begin(), start.end(), corners->begin());
            cv::cornerSubPix(in->grey, *corners, kWindow, kZeroZone, kCriteria);
            benchmark::DoNotOptimize(corners->data());
        });
}

const bool registered = [] {
    const auto in = std::make_shared<Inputs>();
    for (const int maximum : {100, 1000}) {
        const std::string size = "640x480-" + std::to_string(maximum);
        registerFindCorner(in, maximum, size);
        registerCornerSubPix(in, maximum, size);
    }
    return true;
}();

}  // namespace
