// Overlap: whether two images' pixel blocks share any byte, for the calls that
// must not let OpenCV write pixels it is still reading.
#pragma once

#include <opencv2/core/types_c.h>

#include <cstdint>

namespace zamoverlap {

inline bool pixelsOverlap(const IplImage* a, const IplImage* b)
{
    const auto aStart = reinterpret_cast<std::uintptr_t>(a->imageData);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b->imageData);
    return aStart < bStart + static_cast<std::uintptr_t>(b->imageSize) &&
           bStart < aStart + static_cast<std::uintptr_t>(a->imageSize);
}

}  // namespace zamoverlap
