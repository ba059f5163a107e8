// MatchTemplate: cvMatchTemplate over float images, into a new map or into the
// caller's.
#include "ZamOpenCVTools.h"

#include "../adapters/Overlap.h"

#include <stdexcept>
#include <string>

namespace {

// The map size for a template over the image's region of interest, refused
// with both sizes when the template does not fit inside the region.
CvSize mapSize(const CZamImg32f& image, const CZamImg32f& templ)
{
    const CvSize size = cvSize(image.roiWidth() - templ.roiWidth() + 1,
                               image.roiHeight() - templ.roiHeight() + 1);
    if (size.width < 1 || size.height < 1)
        throw std::invalid_argument(
            "MatchTemplate: a " + std::to_string(templ.roiWidth()) + " x " +
            std::to_string(templ.roiHeight()) + " template does not fit inside a " +
            std::to_string(image.roiWidth()) + " x " + std::to_string(image.roiHeight()) +
            " image region");
    return size;
}

}  // namespace

CZamImg32f MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ, int method)
{
    const CvSize size = mapSize(image, templ);
    CZamImg32f map(size.width, size.height, 1);
    cvMatchTemplate(image.iplImage(), templ.iplImage(), map.writableIplImage(), method);
    return map;
}

void MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ, CZamImg32f& map, int method)
{
    IplImage* out = map.writableIplImage();
    // A map overlapping an input would have OpenCV read scores it has already
    // written.
    if (!zamoverlap::pixelsOverlap(out, image.iplImage()) &&
        !zamoverlap::pixelsOverlap(out, templ.iplImage())) {
        cvMatchTemplate(image.iplImage(), templ.iplImage(), out, method);
        return;
    }
    // The map is an input, or shares its pixels: score into a temporary of the
    // map's region, then copy that into the region.
    CZamImg32f scores(map.roiWidth(), map.roiHeight(), out->nChannels);
    cvMatchTemplate(image.iplImage(), templ.iplImage(), scores.writableIplImage(), method);
    cvCopy(scores.iplImage(), out);
}
