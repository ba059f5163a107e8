// Test fixtures: the shared photographs when present, procedural textures
// always, conversions between cv::Mat and ZamLib images, and a view of an
// array's fields.
#pragma once

#include <ZamOpenCVTools.h>

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zamtest {

// Full path of a file in the shared test data folder, when it is there.
std::optional<std::string> dataFile(const std::string& name);
// A grey image read from the shared data folder, or an empty Mat.
cv::Mat loadGrey(const std::string& name);

// A smooth 8-bit texture with strong corners (blobs and rectangles), drawn at
// sub-pixel offset (dx, dy): the same scene shifted by a known amount.
cv::Mat texture(cv::Size size, unsigned seed, double dx = 0, double dy = 0);

// A ZamLib image holding a copy of the pixels.
CZamImg8u toZam8u(const cv::Mat& grey);
CZamImg32f toZam32f(const cv::Mat& pixels);
// A Mat over the image's region of interest, sharing its pixels.
cv::Mat asMat(const IplImage* image);

std::vector<cv::Point2f> toPoints(const CZamPointArray& points);
CZamPointArray toArray(const std::vector<cv::Point2f>& points);

// A real array with the protected operations opened, for the array's own tests.
template <class T>
struct ArrayProbe : CZamArrBase<T>
{
    using CZamArrBase<T>::CZamArrBase;
    using CZamArrBase<T>::_AllocBuffer;
    using CZamArrBase<T>::_AllocBeforeWrite;
    using CZamArrBase<T>::_Reserve;
    using CZamArrBase<T>::_Copy;
};

// Read-only views of any array's or image's fields. A pointer to a protected
// member, formed through a derived class, applies to every object of the base.
template <class T>
struct ArrayFields : CZamArrBase<T>
{
    static tZamArrayData* payload(const CZamArrBase<T>& a) { return a.*(&ArrayFields::m_pData); }
    static int capacity(const CZamArrBase<T>& a) { return a.*(&ArrayFields::m_nMaxSize); }
};

template <class T>
tZamArrayData* payloadOf(const CZamArrBase<T>& array)
{
    return ArrayFields<T>::payload(array);
}
template <class T>
int capacityOf(const CZamArrBase<T>& array)
{
    return ArrayFields<T>::capacity(array);
}
template <class T>
ZamRefCount refsOf(const CZamArrBase<T>& array)
{
    return payloadOf(array)->nRefs;
}
template <class T>
bool onEmptyRecord(const CZamArrBase<T>& array)
{
    return payloadOf(array) == zamGetInitPtrArray();
}

struct ImageFields : CZamImgBase
{
    static tZamImgData* payload(const CZamImgBase& i) { return i.*(&ImageFields::m_pData); }
};

inline tZamImgData* payloadOf(const CZamImgBase& image)
{
    return ImageFields::payload(image);
}
inline ZamRefCount refsOf(const CZamImgBase& image)
{
    return payloadOf(image)->nRefs;
}

// Array-function totals since the last call of reset().
struct ArrCounter
{
    ArrCounter() { reset(); }
    void reset() { start = zamGetArrStats(); }
    long long allocs() const { return zamGetArrStats().nAllocs - start.nAllocs; }
    long long frees() const { return zamGetArrStats().nFrees - start.nFrees; }
    long long increments() const { return zamGetArrStats().nIncrements - start.nIncrements; }
    long long decrements() const { return zamGetArrStats().nDecrements - start.nDecrements; }
    long long calls() const { return allocs() + frees() + increments() + decrements(); }
    tZamArrStats start;
};

}  // namespace zamtest
