// OptFlowPyramid: the size of an OptFlowPyrLK pyramid buffer, and a buffer
// image of that size.
//
// A buffer whose pixels (widthStep x height bytes) hold optFlowPyramidBytes for
// the frame size and window keeps the current frame's pyramid after a call, so
// that the next call, told the pyramid is ready, reads it instead of building
// it again. A smaller buffer is left untouched and OpenCV builds the pyramids
// itself; results are the same either way.
//
//   CZamImg8u pyramids[2] = {optFlowPyramidBuffer(640, 480, 10),
//                            optFlowPyramidBuffer(640, 480, 10)};  // 503,488 bytes each
//
// optFlowPyramidBytes is inline, so the size is compiled into the caller, and
// the library's buffer layout is bound to it: the library never needs more than
// this size, and the size for a given frame and window never shrinks.
#pragma once

#include <climits>
#include <stdexcept>
#include <string>

#include "CZamImgTempl.h"

// Bytes a buffer needs for a frameWidth x frameHeight frame and a window w:
// a 64-byte record, then levels 0 up to 3 (fewer when a halved level is no
// wider or taller than the window's side 2w + 1), each with a border of that
// side all round and rounded up to 64 bytes. -1 when no pyramid can be kept:
// a frame side below 1, a window below 1 (OpenCV refuses it), or a padded
// level side (frame + 2 x (2w + 1)) beyond int.
inline long long optFlowPyramidBytes(int frameWidth, int frameHeight, int window)
{
    const long long side = 2LL * window + 1;
    long long width = frameWidth;
    long long height = frameHeight;
    if (width < 1 || height < 1 || window < 1 || width + 2 * side > INT_MAX ||
        height + 2 * side > INT_MAX)
        return -1;
    long long bytes = 64;
    for (int level = 0; level <= 3; ++level) {
        bytes += ((width + 2 * side) * (height + 2 * side) + 63) / 64 * 64;
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        if (width <= side || height <= side)
            break;
    }
    return bytes;
}

// A one-row 8-bit image of exactly optFlowPyramidBytes bytes, to lend
// OptFlowPyrLK as a pyramid buffer. Throws std::invalid_argument when no
// pyramid can be kept for these arguments or its bytes do not fit one image.
inline CZamImgTempl<unsigned char, 8> optFlowPyramidBuffer(int frameWidth, int frameHeight,
                                                           int window)
{
    const long long bytes = optFlowPyramidBytes(frameWidth, frameHeight, window);
    if (bytes < 1 || bytes > INT_MAX)
        throw std::invalid_argument(
            "optFlowPyramidBuffer: no pyramid buffer for a " + std::to_string(frameWidth) +
            " x " + std::to_string(frameHeight) + " frame and window " + std::to_string(window));
    return CZamImgTempl<unsigned char, 8>(static_cast<int>(bytes), 1, 1);
}
