// ZamOpenCVTools: OpenCV's corner detection, sub-pixel refinement, pyramidal
// Lucas-Kanade tracking, template matching and marker drawing on ZamLib images
// and point arrays. Include this header alone.
//
// Inputs are read through their OpenCV headers without copying; outputs are
// made private (copy-on-write) just before OpenCV writes into them.
#pragma once

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include "CZamArrBase.h"
#include "CZamImgTempl.h"
#include "OptFlowPyramid.h"
#include "Tmpl2DPoint.h"
#include "ZamOpenCVToolsExport.h"

typedef CZamImgTempl<unsigned char, 8> CZamImg8u;
typedef CZamImgTempl<float, 32> CZamImg32f;
typedef CZamArrBase<Tmpl2DPoint<float>> CZamPointArray;
typedef CZamArrBase<char> CZamStatusArray;

// --- Points and OpenCV headers -------------------------------------------

// Rounds each coordinate as (int)(double(c) + 0.5), truncating toward zero; a
// sum that is not a number or lies outside int gives INT_MIN.
ZAMOPENCVTOOLS_API CvPoint convert(const Tmpl2DPoint<float>& point);
// The same function as convert, under a second name.
ZAMOPENCVTOOLS_API CvPoint cvPoint(const Tmpl2DPoint<float>& point);
// A continuous CvMat header over the caller's memory; only the low five bits
// of `type` are kept, the step is stored as given, nothing is owned.
ZAMOPENCVTOOLS_API CvMat zamCvMat(unsigned char* data, int step, int cols, int rows, int type);

// --- Template matching ---------------------------------------------------

// The (W - w + 1) x (H - h + 1) score map of the template over the image's
// region of interest, for OpenCV's method code (CV_TM_SQDIFF ... CV_TM_CCOEFF_NORMED).
ZAMOPENCVTOOLS_API CZamImg32f MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ,
                                            int method);
// The same scores written into a map that the caller sized.
ZAMOPENCVTOOLS_API void MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ,
                                      CZamImg32f& map, int method);

// --- Corners -------------------------------------------------------------

// Up to maxCorners of the strongest corners (minimum-eigenvalue measure) in
// the image's region of interest, optionally refined with CornerSubPix.
// `scratch` is null or two float images of the region's size.
ZAMOPENCVTOOLS_API CZamPointArray FindCorner(const CZamImg8u& image, double quality,
                                             double minDistance, bool refine, int maxCorners,
                                             CZamImg32f* scratch);
// Moves one corner, or every corner of an array, to sub-pixel accuracy in place
// (11 x 11 search window, 10 iterations).
ZAMOPENCVTOOLS_API void CornerSubPix(const CZamImg8u& image, Tmpl2DPoint<float>& point);
ZAMOPENCVTOOLS_API void CornerSubPix(const CZamImg8u& image, CZamPointArray& points);

// --- Tracking ------------------------------------------------------------

// Tracks prevPoints from prevFrame into currFrame with pyramidal Lucas-Kanade
// flow (levels 0 to 3, a (2 * window + 1)-pixel square patch). Writes the
// positions into currPoints and one status byte per point (1 found, 0 lost).
// `pyramids` is null or two 8-bit buffers: element 0 for the previous frame,
// element 1 for the current one; with pyramidReady, element 0 already holds
// the previous frame's pyramid from an earlier call.
ZAMOPENCVTOOLS_API void OptFlowPyrLK(const CZamImg8u& prevFrame, const CZamImg8u& currFrame,
                                     CZamPointArray& prevPoints, CZamPointArray& currPoints,
                                     CZamStatusArray& status, CZamImg8u* pyramids, int window,
                                     bool pyramidReady);

// --- Markers and font ----------------------------------------------------

// A Hershey simplex font record (thickness 1, 8-connected); the last argument
// is accepted and not read.
ZAMOPENCVTOOLS_API CvFont InitFont(double hscale, double vscale, double shear, int unused);
// Upright crosses of the given arm length, drawn 8-connected.
ZAMOPENCVTOOLS_API void DrawCross(CZamImg8u& image, const CZamPointArray& centres, int arm,
                                  CvScalar colour, int thickness);
ZAMOPENCVTOOLS_API void DrawCross(CZamImg8u& image, const Tmpl2DPoint<float>& centre, int arm,
                                  CvScalar colour, int thickness);
// Circles of the given radius; a negative thickness fills them.
ZAMOPENCVTOOLS_API void DrawCircle(CZamImg8u& image, const CZamPointArray& centres, int radius,
                                   CvScalar colour, int thickness);
