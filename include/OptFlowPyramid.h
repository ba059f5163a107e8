// OptFlowPyramid: how a frame's padded pyramid is laid out in an OptFlowPyrLK
// pyramid buffer, and the buffer size that lets the pyramid be kept and reused.
//
// A buffer with room holds a 64-byte record describing the pyramid, then each
// level (0 up to 3) surrounded by a border as wide as the window's side, every
// level starting on a 64-byte boundary.
#pragma once

namespace zamflow {

const int kHighestLevel = 3;
const long long kRecordBytes = 64;
const long long kLevelAlignment = 64;

// The side of the square patch searched for a window size w.
inline int windowSide(int window)
{
    return 2 * window + 1;
}

inline long long alignedBytes(long long bytes)
{
    return (bytes + kLevelAlignment - 1) / kLevelAlignment * kLevelAlignment;
}

// Levels of a width x height frame's pyramid for a window of the given side:
// level 0, then each halving while both sides stay wider than the window.
inline int pyramidLevels(int width, int height, int side)
{
    int levels = 1;
    while (levels <= kHighestLevel) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        if (width <= side || height <= side)
            break;
        ++levels;
    }
    return levels;
}

// Bytes of one width x height level with its border, up to the next level's start.
inline long long paddedLevelBytes(int width, int height, int side)
{
    return alignedBytes(static_cast<long long>(width + 2 * side) * (height + 2 * side));
}

// Bytes of a width x height frame's record and padded levels.
inline long long pyramidBytes(int width, int height, int side)
{
    const int levels = pyramidLevels(width, height, side);
    long long bytes = kRecordBytes;
    for (int level = 0; level < levels; ++level) {
        bytes += paddedLevelBytes(width, height, side);
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return bytes;
}

}  // namespace zamflow

// Bytes a pyramid buffer's pixels (widthStep x height) must hold for
// OptFlowPyrLK to keep a width x height frame's pyramid in it for a window
// size w, and so to reuse it on the next call. A smaller buffer is left
// untouched and OpenCV builds the pyramids itself.
inline long long optFlowPyramidBytes(int frameWidth, int frameHeight, int window)
{
    return zamflow::pyramidBytes(frameWidth, frameHeight, zamflow::windowSide(window));
}
