// MatchTemplate: cvMatchTemplate over float images, into a new map or into the
// caller's.
#include "ZamOpenCVTools.h"

CZamImg32f MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ, int method)
{
    CZamImg32f map(image.roiWidth() - templ.roiWidth() + 1,
                   image.roiHeight() - templ.roiHeight() + 1, 1);
    cvMatchTemplate(image.iplImage(), templ.iplImage(), map.writableIplImage(), method);
    return map;
}

void MatchTemplate(const CZamImg32f& image, const CZamImg32f& templ, CZamImg32f& map, int method)
{
    cvMatchTemplate(image.iplImage(), templ.iplImage(), map.writableIplImage(), method);
}
