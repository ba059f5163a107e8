// convert (also exported as cvPoint) and zamCvMat: ZamLib points and raw
// memory as OpenCV structures.
#include "ZamOpenCVTools.h"

#include "Rounding.h"

CvPoint convert(const Tmpl2DPoint<float>& point)
{
    return zamround::rounded(point);
}

// One function, two names: cvPoint is an alias of convert's symbol, with the
// attributes the compiler gave convert (dllexport, and nothrow where it
// inferred it), as an alias must not promise less than its target.
#if defined(__has_attribute)
#  if __has_attribute(alias) && __has_attribute(copy)
#    define ZAM_HAVE_ALIAS 1
#  endif
#endif
#if defined(ZAM_HAVE_ALIAS)
CvPoint cvPoint(const Tmpl2DPoint<float>& point)
    __attribute__((alias("_Z7convertRK11Tmpl2DPointIfE"), copy(convert)));
#else
// A compiler without aliases (MSVC) gets a second function of the same result.
CvPoint cvPoint(const Tmpl2DPoint<float>& point)
{
    return convert(point);
}
#endif

// The continuous flag is the linked OpenCV's own: OpenCV 4 keeps it in bit 14
// and would read bit 9 as 64 more channels.
CvMat zamCvMat(unsigned char* data, int step, int cols, int rows, int type)
{
    CvMat header = {};
    header.type = CV_MAT_MAGIC_VAL | CV_MAT_CONT_FLAG | (type & 0x1F);
    header.step = step;
    header.refcount = nullptr;
    header.data.ptr = data;
    header.rows = rows;
    header.cols = cols;
    return header;
}
