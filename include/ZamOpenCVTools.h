// ZamOpenCVTools: OpenCV's corner detection, sub-pixel refinement, pyramidal
// Lucas-Kanade tracking, template matching and marker drawing on ZamLib images
// and point arrays. Include this header alone.
//
// Rules every function keeps:
// - Inputs (the const references) are read through their OpenCV headers
//   without copying, and never detached. Arguments taken by non-const
//   reference or pointer are made private (copy-on-write) just before OpenCV
//   writes into them, so images and arrays sharing their payloads keep theirs.
// - Each image is used through its region of interest. Set a region through
//   writableIplImage(), never through iplImage(), whose header every image on
//   the payload shares.
// - A call given no points (an empty array) returns at once and changes no
//   argument: nothing is detached, resized or drawn, pyramid buffers included.
// - Arguments may share payloads with one another; where that needs care the
//   function's comment says what happens.
// - Failures are exceptions: std::invalid_argument for the refusals each
//   function lists, cv::Exception for what OpenCV refuses, std::bad_alloc or
//   std::bad_array_new_length when memory runs out. A refusal listed here
//   comes before anything is written; after any other exception, outputs
//   keep what detaching or growing had already done to them.
#pragma once

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include "CZamArrBase.h"
#include "CZamImgTempl.h"
#include "OptFlowPyramid.h"
#include "Tmpl2DPoint.h"
#include "ZamOpenCVToolsExport.h"
#include "ZamOpenCVToolsVersion.h"

typedef CZamImgTempl<unsigned char, 8> CZamImg8u;
typedef CZamImgTempl<float, 32> CZamImg32f;
typedef CZamArrBase<Tmpl2DPoint<float>> CZamPointArray;
typedef CZamArrBase<char> CZamStatusArray;

// --- Points and OpenCV headers -------------------------------------------

// Rounds each coordinate as (int)(double(c) + 0.5), truncating toward zero; a
// sum that is not a number or lies outside int gives INT_MIN. Never throws.
ZAMOPENCVTOOLS_API CvPoint convert(const Tmpl2DPoint<float>& point);
// The same function as convert, under a second name.
ZAMOPENCVTOOLS_API CvPoint cvPoint(const Tmpl2DPoint<float>& point);
// A continuous CvMat header over the caller's memory; only the low five bits
// of `type` are kept, the step is stored as given, nothing is owned. Never
// throws.
ZAMOPENCVTOOLS_API CvMat zamCvMat(unsigned char* data, int step, int cols, int rows, int type);

// --- Template matching ---------------------------------------------------

// The (W - w + 1) x (H - h + 1) score map of the template over the image's
// region of interest, for OpenCV's method code (CV_TM_SQDIFF ... CV_TM_CCOEFF_NORMED).
// Throws std::invalid_argument, naming both sizes, when the template's region
// is wider or taller than the image's.
ZAMOPENCVTOOLS_API CZamImg32f MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ,
                                            int method);
// The same scores written into the region of a map that the caller sized;
// OpenCV refuses a map of another size. The map may be the image or the
// template itself, or share pixels with them: the scores are then computed
// apart and copied in, equal to the returning form's.
ZAMOPENCVTOOLS_API void MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ,
                                      CZamImg32f& map, int method);

// --- Corners -------------------------------------------------------------

// Up to maxCorners of the strongest corners (minimum-eigenvalue measure) in
// the image's region of interest, optionally refined with CornerSubPix.
// `scratch` is null or two float images of the region's size; shared ones are
// detached, element 1 first. A maximum of 0 or less gives an empty array
// without searching. A minimum distance beyond the region's diagonal counts
// as the diagonal (the strongest corner alone); OpenCV refuses a negative or
// NaN distance, a quality of 0 or less and a multi-channel image.
ZAMOPENCVTOOLS_API CZamPointArray FindCorner(const CZamImg8u& image, double quality,
                                             double minDistance, bool refine, int maxCorners,
                                             CZamImg32f* scratch);
// Moves one corner, or every corner of an array, to sub-pixel accuracy in place
// (11 x 11 search window, 10 iterations). A point with a coordinate that is not
// finite or not strictly inside int's range is left exactly as it is; the
// others are refined as if it were absent. A shared array is detached first.
// OpenCV refuses an image smaller than 15 x 15 or with several channels.
ZAMOPENCVTOOLS_API void CornerSubPix(const CZamImg8u& image, Tmpl2DPoint<float>& point);
ZAMOPENCVTOOLS_API void CornerSubPix(const CZamImg8u& image, CZamPointArray& points);

// --- Tracking ------------------------------------------------------------

// Tracks prevPoints from prevFrame into currFrame with pyramidal Lucas-Kanade
// flow (levels 0 to 3, a (2 * window + 1)-pixel square patch). Writes the
// positions into currPoints and one status byte per point (1 found, 0 lost).
// `pyramids` is null or two 8-bit buffers: element 0 for the previous frame,
// element 1 for the current one; with pyramidReady, element 0 already holds
// the previous frame's pyramid from an earlier call. Buffers are sized with
// optFlowPyramidBuffer (OptFlowPyramid.h); smaller ones are left untouched.
// Results are the same with or without buffers.
//
// Sharing: prevPoints and currPoints may be one array or share a payload; the
// outputs are grown to the point count. Buffers sharing payloads are detached,
// element 1 first; a buffer that is a frame, or shares a frame's pixels, is not
// used. Throws std::invalid_argument, naming the sizes, for a frame whose
// region is empty, and for a window whose side 2 * window + 1, a frame padded
// by it, or a patch of side x side pixels times 3 per channel, does not fit
// int (so any window above 13376). OpenCV refuses a window below 1 and frames
// of different sizes or not 8-bit grey.
ZAMOPENCVTOOLS_API void OptFlowPyrLK(const CZamImg8u& prevFrame, const CZamImg8u& currFrame,
                                     CZamPointArray& prevPoints, CZamPointArray& currPoints,
                                     CZamStatusArray& status, CZamImg8u* pyramids, int window,
                                     bool pyramidReady);

// --- Markers and font ----------------------------------------------------

// A Hershey simplex font record (thickness 1, 8-connected); the last argument
// is accepted and not read. OpenCV refuses a scale of 0 or less.
ZAMOPENCVTOOLS_API CvFont InitFont(double hscale, double vscale, double shear, int unused);
// Upright crosses of the given arm length, drawn 8-connected: for each centre
// in array order, the vertical bar, then the horizontal one. OpenCV refuses a
// thickness outside 1 to 32767; the image is then already private.
ZAMOPENCVTOOLS_API void DrawCross(CZamImg8u& image, const CZamPointArray& centres, int arm,
                                  CvScalar colour, int thickness);
ZAMOPENCVTOOLS_API void DrawCross(CZamImg8u& image, const Tmpl2DPoint<float>& centre, int arm,
                                  CvScalar colour, int thickness);
// Circles of the given radius, in array order; a negative thickness fills
// them. Every circle is drawn as OpenCV draws it, in time bounded by the
// image: where OpenCV's own arithmetic would overflow (near 2^31), a circle of
// thickness 1 or less still as OpenCV's rule has it, a thicker ring as the band
// of half its thickness either side of the polygon OpenCV draws it along. OpenCV
// refuses a negative radius and a thickness above 32767.
ZAMOPENCVTOOLS_API void DrawCircle(CZamImg8u& image, const CZamPointArray& centres, int radius,
                                   CvScalar colour, int thickness);
