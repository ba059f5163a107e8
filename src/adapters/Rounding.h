// Rounding: a float point to OpenCV's integer point, as convert rounds it;
// inline so that the markers round each end without a call.
#pragma once

#include <opencv2/core/types_c.h>

#include <climits>

#include "Tmpl2DPoint.h"

namespace zamround {

// (int)(c + 0.5) in double precision, truncated toward zero: any sum outside
// int, or not a number, gives INT_MIN, the integer indefinite value, instead of
// undefined behaviour.
inline int roundCoordinate(float c)
{
    const double sum = static_cast<double>(c) + 0.5;
    if (!(sum > static_cast<double>(INT_MIN) - 1.0 && sum < static_cast<double>(INT_MAX) + 1.0))
        return INT_MIN;
    return static_cast<int>(sum);
}

inline CvPoint rounded(const Tmpl2DPoint<float>& point)
{
    CvPoint out;
    out.x = roundCoordinate(point.x);
    out.y = roundCoordinate(point.y);
    return out;
}

}  // namespace zamround
