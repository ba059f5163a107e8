// PyramidCache: keeps a frame's padded pyramid in a caller's pyramid buffer
// between OptFlowPyrLK calls, and decides whether a kept pyramid is reused.
//
// A buffer with room (optFlowPyramidBytes) holds a 64-byte record describing
// the pyramid, then each level surrounded by a border as wide as the window's
// side, every level starting on a 64-byte boundary; a buffer with room for
// derivatives holds each level's padded derivatives after it. The record is
// written only once every level OpenCV built lies at its place in the buffer.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include <optional>
#include <vector>

namespace zamflow {

const int kHighestLevel = 3;

// Where the levels of one frame size's padded pyramid lie in a buffer, for one
// window side, with or without each level's derivatives. Computed once per call.
class PyramidLayout
{
public:
    // For frames of this size (at least 1 x 1) and a side of at least 3 whose
    // padded levels fit int, as optFlowPyramidBytes requires.
    PyramidLayout(cv::Size frame, int side, bool derivatives = false);

    cv::Size frame() const { return m_levels.front().size; }
    int side() const { return m_side; }
    int levels() const { return static_cast<int>(m_levels.size()); }
    bool derivatives() const { return m_derivatives; }
    // Bytes of the record and all padded levels: optFlowPyramidBytes.
    long long bytes() const { return m_bytes; }

    // Each level's view, inside its padded block of `pixels`; with derivatives,
    // each level followed by its derivatives' view, as OpenCV orders them.
    std::vector<cv::Mat> views(unsigned char* pixels) const;
    // Whether `levels` are exactly those views: OpenCV kept every level in place.
    bool placed(const std::vector<cv::Mat>& levels, const unsigned char* pixels) const;

private:
    struct Level
    {
        cv::Size size;
        long long offset;            // of the padded block, from the start of the pixels
        long long derivativeOffset;  // of the padded derivatives' block, when kept
    };

    int m_side;
    bool m_derivatives;
    std::vector<Level> m_levels;
    long long m_bytes;
};

// The layout a buffer keeps for this frame size and side: with derivatives
// when it has room for them, without when it has room for that alone; none
// when it is smaller still (OpenCV then builds the frame's pyramid itself).
std::optional<PyramidLayout> layoutIn(const IplImage* buffer, cv::Size frame, int side);

// `frame`'s pyramid built into a buffer with room for `layout`, and recorded;
// empty when OpenCV did not build it in place.
std::vector<cv::Mat> builtPyramid(IplImage* buffer, const cv::Mat& frame,
                                  const PyramidLayout& layout);

// `frame`'s pyramid from a buffer with room for `layout`: read from it when
// its record fits the layout and the buffer is `trusted` to hold this frame's
// or its level 0 holds exactly the frame's pixels; built into it otherwise.
std::vector<cv::Mat> keptPyramid(IplImage* buffer, const cv::Mat& frame,
                                 const PyramidLayout& layout, bool trusted);

// Writes the record for levels just built into the buffer and returns them,
// when OpenCV left every level in place; otherwise the buffer keeps no record
// and the result is empty.
std::vector<cv::Mat> recordIfPlaced(IplImage* buffer, const PyramidLayout& layout,
                                    std::vector<cv::Mat> levels);

}  // namespace zamflow
