// OptFlowPyrLK: pyramidal Lucas-Kanade tracking with cv::calcOpticalFlowPyrLK
// over the arrays' own storage, keeping each frame's padded pyramid in the
// caller's buffers so that the next call can reuse it; BuildOptFlowPyramid,
// the same pyramid built ahead of the call.
#include "ZamOpenCVTools.h"

#include "PyramidCache.h"
#include "../adapters/Overlap.h"

#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);

std::string sizeText(cv::Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// OpenCV's border code never ends on an empty frame: refuse it first.
void requireFrames(const cv::Mat& prev, const cv::Mat& curr)
{
    if (prev.empty() || curr.empty())
        throw std::invalid_argument("OptFlowPyrLK: the frames' regions of interest are " +
                                    sizeText(prev.size()) + " and " + sizeText(curr.size()) +
                                    "; both must be at least 1 x 1");
}

void requireFrame(const cv::Mat& frame)
{
    if (frame.empty())
        throw std::invalid_argument("BuildOptFlowPyramid: the frame's region of interest is " +
                                    sizeText(frame.size()) + "; it must be at least 1 x 1");
}

// Whether OpenCV's int arithmetic holds a window of the given side over these
// frames: each pyramid level padded by the side on every edge, and each point's
// patch buffer of side x side pixels times three values per channel (the
// intensities and both derivatives).
bool fitsOpenCV(long long side, const cv::Mat& prev, const cv::Mat& curr)
{
    const long long width = std::max(prev.cols, curr.cols) + 2 * side;
    const long long height = std::max(prev.rows, curr.rows) + 2 * side;
    const long long values = 3LL * std::max(prev.channels(), curr.channels());
    return width <= INT_MAX && height <= INT_MAX && side * side <= INT_MAX / values;
}

// The side of the square patch searched, 2 * window + 1, refused when OpenCV
// cannot hold it. A side below 3 goes on to OpenCV, which refuses it.
int windowSide(const char* function, int window, const cv::Mat& prev, const cv::Mat& curr)
{
    const long long side = 2LL * window + 1;
    if (side < INT_MIN || (side > 0 && !fitsOpenCV(side, prev, curr)))
        throw std::invalid_argument(std::string(function) + ": a window of " +
                                    std::to_string(window) +
                                    " (a side of " + std::to_string(side) +
                                    " pixels) is beyond OpenCV's int arithmetic for a " +
                                    sizeText(prev.size()) + " frame");
    return static_cast<int>(side);
}

// A buffer that shares its payload or pixels with a frame is not lent to
// OpenCV: building a pyramid into it would overwrite the frame being read.
IplImage* bufferApartFrom(CZamImg8u& buffer, const CZamImg8u& prev, const CZamImg8u& curr)
{
    const IplImage* pixels = buffer.iplImage();
    if (zamoverlap::pixelsOverlap(pixels, prev.iplImage()) ||
        zamoverlap::pixelsOverlap(pixels, curr.iplImage()))
        return nullptr;
    return buffer.writableIplImage();
}

// Pyramids are kept for grey frames of one size and a window OpenCV accepts.
bool keepsPyramids(const cv::Mat& prev, const cv::Mat& curr, int side)
{
    return prev.type() == CV_8UC1 && curr.type() == CV_8UC1 && prev.size() == curr.size() &&
           side > 2;
}

// The frame's pyramid kept in a buffer lent apart from the frames, or empty
// when there is none or it has no room.
std::vector<cv::Mat> pyramidIn(IplImage* buffer, const cv::Mat& frame, int side, bool trusted)
{
    if (!buffer)
        return {};
    const std::optional<zamflow::PyramidLayout> layout =
        zamflow::layoutIn(buffer, frame.size(), side);
    return layout ? zamflow::keptPyramid(buffer, frame, *layout, trusted)
                  : std::vector<cv::Mat>();
}

// OpenCV builds a plain frame's pyramid itself; a padded one it reads as is.
cv::_InputArray frameOrPyramid(const cv::Mat& frame, const std::vector<cv::Mat>& pyramid)
{
    return pyramid.empty() ? cv::_InputArray(frame) : cv::_InputArray(pyramid);
}

}  // namespace

void OptFlowPyrLK(const CZamImg8u& prevFrame, const CZamImg8u& currFrame,
                  CZamPointArray& prevPoints, CZamPointArray& currPoints,
                  CZamStatusArray& status, CZamImg8u* pyramids, int window, bool pyramidReady)
{
    const int n = prevPoints.GetSize();
    if (n == 0)
        return;
    const cv::Mat prev = cv::cvarrToMat(prevFrame.iplImage());
    const cv::Mat curr = cv::cvarrToMat(currFrame.iplImage());
    requireFrames(prev, curr);
    const int side = windowSide("OptFlowPyrLK", window, prev, curr);

    Tmpl2DPoint<float>* from = prevPoints.GetBuffer();
    currPoints.SetSize(n);
    Tmpl2DPoint<float>* to = currPoints.GetBuffer();
    if (status.GetSize() < n)
        status.SetSize(n);
    char* found = status.GetBuffer();

    std::vector<cv::Mat> prevPyramid;
    std::vector<cv::Mat> currPyramid;
    if (pyramids) {
        IplImage* currBuffer = bufferApartFrom(pyramids[1], prevFrame, currFrame);
        IplImage* prevBuffer = bufferApartFrom(pyramids[0], prevFrame, currFrame);
        // A buffer already holding its frame's pyramid is read, whichever
        // frame it was built for: the backward call of a round trip reads both.
        if (keepsPyramids(prev, curr, side)) {
            currPyramid = pyramidIn(currBuffer, curr, side, false);
            prevPyramid = pyramidIn(prevBuffer, prev, side, pyramidReady);
        }
    }

    // Constant headers over the arrays: OpenCV must write into them as they
    // are and cannot swap in storage of its own.
    const cv::Mat previous(n, 1, CV_32FC2, from);
    const cv::Mat tracked(n, 1, CV_32FC2, to);
    const cv::Mat statusBytes(n, 1, CV_8UC1, found);
    // One array as both previous and current points: track from a copy, so
    // that OpenCV never reads a position it has already overwritten.
    cv::calcOpticalFlowPyrLK(frameOrPyramid(prev, prevPyramid), frameOrPyramid(curr, currPyramid),
                             from == to ? previous.clone() : previous, tracked, statusBytes,
                             cv::noArray(), cv::Size(side, side), zamflow::kHighestLevel,
                             kCriteria, 0);
}

void BuildOptFlowPyramid(const CZamImg8u& frame, CZamImg8u& buffer, int window)
{
    const cv::Mat image = cv::cvarrToMat(frame.iplImage());
    requireFrame(image);
    const int side = windowSide("BuildOptFlowPyramid", window, image, image);
    if (!keepsPyramids(image, image, side))
        return;
    IplImage* target = bufferApartFrom(buffer, frame, frame);
    if (!target)
        return;
    if (const std::optional<zamflow::PyramidLayout> layout =
            zamflow::layoutIn(target, image.size(), side))
        zamflow::builtPyramid(target, image, *layout);
}
