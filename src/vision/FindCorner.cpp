// FindCorner: the strongest corners of an 8-bit image's region of interest
// found by cvGoodFeaturesToTrack, optionally refined with CornerSubPix.
#include "ZamOpenCVTools.h"

#include <algorithm>
#include <cmath>

namespace {

// Fixed search settings: no mask, 3 x 3 gradient blocks, corners ranked by the
// smaller eigenvalue (k is read only by the Harris measure).
const int kBlockSize = 3;
const int kUseHarris = 0;
const double kHarrisK = 0.04;

struct Search
{
    double quality;
    double minDistance;
    int maximum;
};

// Runs the search into `corners` and returns how many OpenCV stored.
int searchCorners(const CZamImg8u& source, const Search& search, Tmpl2DPoint<float>* corners,
                  IplImage* eig, IplImage* temp)
{
    int count = search.maximum;
    cvGoodFeaturesToTrack(source.iplImage(), eig, temp, asCvPoints(corners), &count,
                          search.quality, search.minDistance, nullptr, kBlockSize, kUseHarris,
                          kHarrisK);
    return count;
}

// The search into the caller's two float images, whose headers are fetched
// (and shared pictures detached) temp image first. OpenCV's C function wraps
// the C++ search, which keeps storage of its own: it reads neither image, so
// without them none is built (two full-size float images per call would cost
// page faults well beyond their allocation).
int searchWithScratch(const CZamImg8u& source, const Search& search,
                      Tmpl2DPoint<float>* corners, CZamImg32f& eigImage, CZamImg32f& tempImage)
{
    IplImage* temp = tempImage.writableIplImage();
    IplImage* eig = eigImage.writableIplImage();
    return searchCorners(source, search, corners, eig, temp);
}

// No two pixels of the region lie as far apart as its diagonal, so any larger
// distance keeps the same corners (the strongest alone). OpenCV sizes a grid
// by the distance in int and overruns it beyond int. std::min passes a NaN on
// to OpenCV, which refuses it, as it does a negative distance.
double clampedDistance(double minDistance, const CZamImg8u& source)
{
    const double diagonal = std::hypot(source.roiWidth(), source.roiHeight());
    return std::min(minDistance, diagonal);
}

// Shrinks the array to the corners found without giving up its storage; with
// none found it goes back to the shared empty payload.
void keepFound(CZamPointArray& corners, int found)
{
    if (found != corners.GetSize())
        corners.SetSize(found);
    if (found == 0)
        corners._Release();
}

}  // namespace

CZamPointArray FindCorner(const CZamImg8u& image, double quality, double minDistance,
                          bool refine, int maxCorners, CZamImg32f* scratch)
{
    CZamPointArray corners;
    // Nothing to search for. OpenCV would read a count of 0 as "no limit" and
    // write past the storage, and throw on a negative one.
    if (maxCorners <= 0)
        return corners;
    corners.SetSize(maxCorners);
    const Search search{quality, clampedDistance(minDistance, image), maxCorners};
    Tmpl2DPoint<float>* buffer = corners.GetBuffer();
    const int found = scratch ? searchWithScratch(image, search, buffer, scratch[0], scratch[1])
                              : searchCorners(image, search, buffer, nullptr, nullptr);
    keepFound(corners, found);
    if (refine)
        CornerSubPix(image, corners);
    return corners;
}
