// OptFlowPyramid: the size of an OptFlowPyrLK pyramid buffer, a buffer image
// of that size, and the building of a frame's pyramid into one ahead of the
// call that reads it.
//
// A buffer whose pixels (widthStep x height bytes) hold optFlowPyramidBytes for
// the frame size and window keeps a frame's pyramid after a call, so that a
// later call, told the pyramid is ready or handed the same frame again, reads
// it instead of building it again. A buffer sized with derivatives also keeps
// each level's derivatives, which OpenCV otherwise works out and pads anew in
// every call for the previous frame. A smaller buffer is left untouched and
// OpenCV builds the pyramids itself; results are the same either way.
//
//   CZamImg8u pyramids[2] = {optFlowPyramidBuffer(640, 480, 10, true),
//                            optFlowPyramidBuffer(640, 480, 10, true)};
//   OptFlowPyrLK(prev, curr, from, to, status, pyramids, 10, ready);
//   std::swap(pyramids[0], pyramids[1]);  // curr's pyramid, then prev's:
//   OptFlowPyrLK(curr, prev, to, back, status, pyramids, 10, true);  // builds none
//
// BuildOptFlowPyramid fills a buffer for a frame still to come, say on
// another thread while the current frame is tracked, and the call that is
// handed that frame and buffer reads it.
//
// A call whose buffers both hold their frames' pyramids (the previous one
// ready or its frame's, the current one its frame's), neither shared with
// another image, writes nothing into them: several threads may then track
// parts of one frame's points over the same buffers at once.
//
// optFlowPyramidBytes is inline, so the size is compiled into the caller, and
// the library's buffer layout is bound to it: the library never needs more than
// this size, and the size for a given frame and window never shrinks.
#pragma once

#include <climits>
#include <stdexcept>
#include <string>

#include "CZamImgTempl.h"
#include "ZamOpenCVToolsExport.h"

// Bytes a buffer needs for a frameWidth x frameHeight frame and a window w:
// a 64-byte record, then levels 0 up to 3 (fewer when a halved level is no
// wider or taller than the window's side 2w + 1), each with a border of that
// side all round and rounded up to 64 bytes; with derivatives, then each
// level's two 16-bit derivatives a pixel, padded and rounded the same way.
// -1 when no pyramid can be kept: a frame side below 1, a window below 1
// (OpenCV refuses it), or a padded level side (frame + 2 x (2w + 1)) beyond int.
inline long long optFlowPyramidBytes(int frameWidth, int frameHeight, int window,
                                     bool withDerivatives = false)
{
    const long long side = 2LL * window + 1;
    long long width = frameWidth;
    long long height = frameHeight;
    if (width < 1 || height < 1 || window < 1 || width + 2 * side > INT_MAX ||
        height + 2 * side > INT_MAX)
        return -1;
    const long long derivativeBytes = withDerivatives ? 4 : 0;
    long long bytes = 64;
    for (int level = 0; level <= 3; ++level) {
        const long long pixels = (width + 2 * side) * (height + 2 * side);
        bytes += (pixels + 63) / 64 * 64 + (pixels * derivativeBytes + 63) / 64 * 64;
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
                                                           int window,
                                                           bool withDerivatives = false)
{
    const long long bytes = optFlowPyramidBytes(frameWidth, frameHeight, window, withDerivatives);
    if (bytes < 1 || bytes > INT_MAX)
        throw std::invalid_argument(
            "optFlowPyramidBuffer: no pyramid buffer for a " + std::to_string(frameWidth) +
            " x " + std::to_string(frameHeight) + " frame and window " + std::to_string(window));
    return CZamImgTempl<unsigned char, 8>(static_cast<int>(bytes), 1, 1);
}

// Builds `frame`'s pyramid (with derivatives when the buffer has room for
// them) into `buffer`, as OptFlowPyrLK would for its current frame, so that a
// call handed this frame and buffer reads it. Frames OptFlowPyrLK keeps no
// pyramid for (not grey, a window OpenCV refuses) and buffers without room or
// sharing pixels with the frame are left as they are; an empty frame or a
// window beyond OpenCV's int arithmetic throws std::invalid_argument, as
// OptFlowPyrLK does.
ZAMOPENCVTOOLS_API void BuildOptFlowPyramid(const CZamImgTempl<unsigned char, 8>& frame,
                                            CZamImgTempl<unsigned char, 8>& buffer, int window);
