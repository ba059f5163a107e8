// OptFlowPyrLK: pyramidal Lucas-Kanade tracking with cv::calcOpticalFlowPyrLK
// over the arrays' own storage, keeping each frame's padded pyramid in the
// caller's buffers so that the next call can reuse it.
#include "ZamOpenCVTools.h"

#include <opencv2/video/tracking.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);

// What a buffer says about the pyramid it holds; all zero while it holds none.
struct PyramidRecord
{
    std::uint32_t tag;
    std::int32_t width;
    std::int32_t height;
    std::int32_t border;
    std::int32_t levels;
};
static_assert(sizeof(PyramidRecord) <= zamflow::kRecordBytes, "record fits its slot");

const std::uint32_t kPyramidTag = 0x4B4C7950;

PyramidRecord recordOf(cv::Size frame, int side, int levels)
{
    return {kPyramidTag, frame.width, frame.height, side, levels};
}

bool sameRecord(const PyramidRecord& a, const PyramidRecord& b)
{
    return a.tag == b.tag && a.width == b.width && a.height == b.height &&
           a.border == b.border && a.levels == b.levels;
}

unsigned char* pixels(const IplImage* buffer)
{
    return reinterpret_cast<unsigned char*>(buffer->imageData);
}

PyramidRecord readRecord(const IplImage* buffer)
{
    PyramidRecord record;
    std::memcpy(&record, pixels(buffer), sizeof record);
    return record;
}

void writeRecord(IplImage* buffer, const PyramidRecord& record)
{
    std::memcpy(pixels(buffer), &record, sizeof record);
}

// The buffer's whole pixel block, whatever its width, region or channels,
// holds a grey frame's record and padded levels. A window OpenCV refuses (a
// side below 3) gets no buffer, so the refusal comes before anything is written.
bool hasRoom(const IplImage* buffer, const cv::Mat& frame, int side)
{
    return frame.type() == CV_8UC1 && side > 2 &&
           buffer->imageSize >= zamflow::pyramidBytes(frame.cols, frame.rows, side);
}

// The buffer holds this frame size's pyramid, padded for this window.
bool holdsPyramid(const IplImage* buffer, const cv::Mat& frame, int side)
{
    const int levels = zamflow::pyramidLevels(frame.cols, frame.rows, side);
    return hasRoom(buffer, frame, side) &&
           sameRecord(readRecord(buffer), recordOf(frame.size(), side, levels));
}

// The levels laid out in the buffer, each a view inside its padded block, so
// that OpenCV finds the border around it.
std::vector<cv::Mat> levelViews(const IplImage* buffer, cv::Size size, int side)
{
    std::vector<cv::Mat> levels;
    unsigned char* block = pixels(buffer) + zamflow::kRecordBytes;
    const int count = zamflow::pyramidLevels(size.width, size.height, side);
    for (int level = 0; level < count; ++level) {
        const cv::Mat padded(size.height + 2 * side, size.width + 2 * side, CV_8UC1, block);
        levels.push_back(padded(cv::Rect(side, side, size.width, size.height)));
        block += zamflow::paddedLevelBytes(size.width, size.height, side);
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
    }
    return levels;
}

// Builds the frame's pyramid into the buffer exactly as OpenCV builds it for a
// plain frame, and records it; empty when the buffer has no room.
std::vector<cv::Mat> storedPyramid(IplImage* buffer, const cv::Mat& frame, int side)
{
    if (!hasRoom(buffer, frame, side))
        return {};
    writeRecord(buffer, PyramidRecord{});
    std::vector<cv::Mat> levels = levelViews(buffer, frame.size(), side);
    // A frame header is never a sub-view, so OpenCV's own build copies level 0
    // too; not offering the frame for reuse keeps level 0 in the buffer.
    cv::buildOpticalFlowPyramid(frame, levels, cv::Size(side, side), zamflow::kHighestLevel,
                                false, cv::BORDER_REFLECT_101, cv::BORDER_CONSTANT, false);
    writeRecord(buffer, recordOf(frame.size(), side, static_cast<int>(levels.size())));
    return levels;
}

// The previous frame's pyramid: the one already in the buffer when the caller
// says so and it fits this call, otherwise built afresh.
std::vector<cv::Mat> previousPyramid(IplImage* buffer, const cv::Mat& frame, int side,
                                     bool ready)
{
    if (ready && holdsPyramid(buffer, frame, side))
        return levelViews(buffer, frame.size(), side);
    return storedPyramid(buffer, frame, side);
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
    Tmpl2DPoint<float>* from = prevPoints.GetBuffer();
    currPoints.SetSize(n);
    Tmpl2DPoint<float>* to = currPoints.GetBuffer();
    if (status.GetSize() < n)
        status.SetSize(n);
    char* found = status.GetBuffer();

    const cv::Mat prev = cv::cvarrToMat(prevFrame.iplImage());
    const cv::Mat curr = cv::cvarrToMat(currFrame.iplImage());
    const int side = zamflow::windowSide(window);
    std::vector<cv::Mat> prevPyramid;
    std::vector<cv::Mat> currPyramid;
    if (pyramids) {
        currPyramid = storedPyramid(pyramids[1].writableIplImage(), curr, side);
        prevPyramid = previousPyramid(pyramids[0].writableIplImage(), prev, side, pyramidReady);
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
