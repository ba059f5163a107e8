// PyramidCache: keeps a frame's padded pyramid in a caller's pyramid buffer
// between OptFlowPyrLK calls, and decides whether a kept pyramid is reused.
//
// A buffer with room (optFlowPyramidBytes) holds a 64-byte record describing
// the pyramid, then each level surrounded by a border as wide as the window's
// side, every level starting on a 64-byte boundary. The record is written
// only once every level OpenCV built lies at its place in the buffer.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include <vector>

namespace zamflow {

const int kHighestLevel = 3;

// Where the levels of one frame size's padded pyramid lie in a buffer, for one
// window side. Computed once per call.
class PyramidLayout
{
public:
    // For frames of this size (at least 1 x 1) and a side of at least 3 whose
    // padded levels fit int, as optFlowPyramidBytes requires.
    PyramidLayout(cv::Size frame, int side);

    cv::Size frame() const { return m_levels.front().size; }
    int side() const { return m_side; }
    int levels() const { return static_cast<int>(m_levels.size()); }
    // Bytes of the record and all padded levels: optFlowPyramidBytes.
    long long bytes() const { return m_bytes; }

    // Each level's view, inside its padded block of `pixels`.
    std::vector<cv::Mat> views(unsigned char* pixels) const;
    // Whether `levels` are exactly those views: OpenCV kept every level in place.
    bool placed(const std::vector<cv::Mat>& levels, const unsigned char* pixels) const;

private:
    struct Level
    {
        cv::Size size;
        long long offset;  // of the padded block, from the start of the pixels
    };

    int m_side;
    std::vector<Level> m_levels;
    long long m_bytes;
};

// The pyramid to pass OpenCV for a frame when a buffer is lent, or empty when
// the buffer has no room (OpenCV then builds the frame's pyramid itself):
// the current frame's is built into its buffer and recorded; the previous
// frame's is read from its buffer when `ready` and the record fits the call,
// otherwise built like the current one.
std::vector<cv::Mat> currentPyramid(IplImage* buffer, const cv::Mat& frame,
                                    const PyramidLayout& layout);
std::vector<cv::Mat> previousPyramid(IplImage* buffer, const cv::Mat& frame,
                                     const PyramidLayout& layout, bool ready);

// Writes the record for levels just built into the buffer and returns them,
// when OpenCV left every level in place; otherwise the buffer keeps no record
// and the result is empty.
std::vector<cv::Mat> recordIfPlaced(IplImage* buffer, const PyramidLayout& layout,
                                    std::vector<cv::Mat> levels);

}  // namespace zamflow
