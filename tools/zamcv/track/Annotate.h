// Annotate: a frame turned into a colour picture with the library's markers
// drawn on it, at a size that reads at any frame size.
#pragma once

#include <ZamOpenCVTools.h>

#include <vector>

namespace zamcv {

// Markers for a frame: an arm length (or radius) of about 1/100 of the
// frame's smaller side, and lines thick enough to see on large frames.
struct MarkerStyle
{
    int size;
    int thickness;
};
MarkerStyle markerStyleFor(int width, int height);

// The picture in colour: a 3-channel copy of a grey one, or a colour one
// itself (shared until drawn into).
CZamImg8u inColour(const CZamImg8u& picture);

// The picture in colour with a cross on each corner.
CZamImg8u annotateCorners(const CZamImg8u& picture, const CZamPointArray& corners);

// The picture in colour with a w x h box at each of `corners` (the best
// first, drawn last so that it lies on top), each labelled with its rank when
// there are several, and a cross at the best one's centre.
CZamImg8u annotateMatch(const CZamImg8u& picture, const std::vector<CvPoint>& corners, int w,
                        int h);

}  // namespace zamcv
