// Tmpl2DPoint: ZamLib's 2-D point, laid out as OpenCV's CvPoint2D32f so that
// points and point storage go to OpenCV unconverted.
#pragma once

#include <cstddef>

#include <opencv2/core/types_c.h>

template <class T>
struct Tmpl2DPoint
{
    T x;
    T y;
};

static_assert(sizeof(Tmpl2DPoint<float>) == sizeof(CvPoint2D32f), "point size");
static_assert(alignof(Tmpl2DPoint<float>) == alignof(CvPoint2D32f), "point alignment");
static_assert(offsetof(Tmpl2DPoint<float>, x) == offsetof(CvPoint2D32f, x), "x offset");
static_assert(offsetof(Tmpl2DPoint<float>, y) == offsetof(CvPoint2D32f, y), "y offset");

// The point storage OpenCV reads and writes in place.
inline CvPoint2D32f* asCvPoints(Tmpl2DPoint<float>* points)
{
    return reinterpret_cast<CvPoint2D32f*>(points);
}
