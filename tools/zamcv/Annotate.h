// Annotate: a grey frame turned into a colour picture with the library's
// markers drawn on it.
#pragma once

#include <ZamOpenCVTools.h>

namespace zamcv {

// The frame in colour with a green cross on each tracked point and a red
// circle around each lost one.
CZamImg8u annotate(const CZamImg8u& frame, const CZamPointArray& tracked,
                   const CZamPointArray& lost);

// The frame in colour with a w x h box at `corner` and a cross at its centre.
CZamImg8u annotateMatch(const CZamImg8u& frame, CvPoint corner, int w, int h);

}  // namespace zamcv
