// Tracking benchmarks: OptFlowPyrLK stepping through a video, without pyramid
// buffers and with two swapped buffers and the ready flag, against
// cv::calcOpticalFlowPyrLK on the plain frames, at 50, 200 and 1000 points.
#include "BenchSupport.h"

#include <ZamOpenCVTools.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

const int kWindow = 10;  // a 21 x 21 patch
const cv::Size kSide(2 * kWindow + 1, 2 * kWindow + 1);
const int kLevel = 3;
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);

// The shared tree video, or blurred noise drifting by a sub-pixel step per
// frame when it is absent.
std::vector<cv::Mat> video()
{
    std::vector<cv::Mat> frames;
    for (int i = 0; i < 12; ++i) {
        const cv::Mat frame = zambench::loadGrey(cv::format("tree/tree_%02d.png", i));
        if (frame.empty())
            break;
        frames.push_back(frame);
    }
    if (frames.size() > 1)
        return frames;
    cv::Mat noise(240, 320, CV_8UC1);
    cv::theRNG().state = 1;
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2);
    frames.clear();
    for (int i = 0; i < 12; ++i) {
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.7 * i, 0, 1, 0.4 * i);
        cv::Mat frame;
        cv::warpAffine(noise, frame, shift, noise.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        frames.push_back(frame);
    }
    return frames;
}

CZamImg8u toZam(const cv::Mat& grey)
{
    CZamImg8u image(grey.cols, grey.rows, 1);
    grey.copyTo(cv::cvarrToMat(image.writableIplImage()));
    return image;
}

CZamPointArray toArray(const std::vector<cv::Point2f>& points)
{
    CZamPointArray array;
    array.SetSize(static_cast<int>(points.size()));
    std::memcpy(array.GetBuffer(), points.data(), points.size() * sizeof(cv::Point2f));
    return array;
}

// Each frame with the corners to track from it to the next; the last frame
// steps back to the first, so the loop runs on without end.
struct Video
{
    explicit Video(int count)
    {
        for (const cv::Mat& frame : video()) {
            grey.push_back(frame);
            images.push_back(toZam(frame));
            std::vector<cv::Point2f> found;
            cv::goodFeaturesToTrack(frame, found, count, 0.001, 2);
            corners.push_back(found);
            arrays.push_back(toArray(found));
        }
    }
    std::size_t next(std::size_t frame) const { return (frame + 1) % grey.size(); }

    std::vector<cv::Mat> grey;
    std::vector<CZamImg8u> images;
    std::vector<std::vector<cv::Point2f>> corners;
    std::vector<CZamPointArray> arrays;
};

// One tracker's state between calls: where it is in the video, its outputs,
// and its pyramid buffers.
struct Tracker
{
    explicit Tracker(const std::shared_ptr<Video>& source)
        : video(source),
          pyramids{bufferFor(*source), bufferFor(*source)}
    {
    }
    static CZamImg8u bufferFor(const Video& v)
    {
        return optFlowPyramidBuffer(v.grey[0].cols, v.grey[0].rows, kWindow);
    }

    std::shared_ptr<Video> video;
    std::size_t frame = 0;
    CZamPointArray tracked;
    CZamStatusArray status;
    CZamImg8u pyramids[2];
    bool ready = false;
    std::vector<cv::Point2f> nextPoints;
    std::vector<unsigned char> nextStatus;
};

void trackPlain(Tracker& t)
{
    Video& v = *t.video;
    const std::size_t next = v.next(t.frame);
    OptFlowPyrLK(v.images[t.frame], v.images[next], v.arrays[t.frame], t.tracked, t.status,
                 nullptr, kWindow, false);
    benchmark::DoNotOptimize(t.tracked.GetData());
    t.frame = next;
}

// The current frame's pyramid, left in element 1, is the next call's
// previous pyramid once the buffers are swapped.
void trackReusing(Tracker& t)
{
    Video& v = *t.video;
    const std::size_t next = v.next(t.frame);
    OptFlowPyrLK(v.images[t.frame], v.images[next], v.arrays[t.frame], t.tracked, t.status,
                 t.pyramids, kWindow, t.ready);
    benchmark::DoNotOptimize(t.tracked.GetData());
    std::swap(t.pyramids[0], t.pyramids[1]);
    t.ready = true;
    t.frame = next;
}

void trackOpenCV(Tracker& t)
{
    const Video& v = *t.video;
    const std::size_t next = v.next(t.frame);
    cv::calcOpticalFlowPyrLK(v.grey[t.frame], v.grey[next], v.corners[t.frame], t.nextPoints,
                             t.nextStatus, cv::noArray(), kSide, kLevel, kCriteria, 0);
    benchmark::DoNotOptimize(t.nextPoints.data());
    t.frame = next;
}

void registerTracking(const std::string& operation, int count, void (*wrapper)(Tracker&))
{
    const auto source = std::make_shared<Video>(count);
    const auto ours = std::make_shared<Tracker>(source);
    const auto theirs = std::make_shared<Tracker>(source);
    const std::string size = cv::format("%dx%d-%d", source->grey[0].cols, source->grey[0].rows,
                                        count);
    zambench::registerPair(
        operation, size, [ours, wrapper] { wrapper(*ours); }, [theirs] { trackOpenCV(*theirs); });
}

const bool registered = [] {
    for (const int count : {50, 200, 1000}) {
        registerTracking("OptFlowPyrLK", count, trackPlain);
        registerTracking("OptFlowPyrLKReusedPyramids", count, trackReusing);
    }
    return true;
}();

}  // namespace
