// CZamImgTempl: a ZamLib image of one pixel type, handing out its OpenCV header
// for reading (never copies) or for writing (copies a shared picture first).
#pragma once

#include "ZamLib.h"

template <class T, int nDepth>
class CZamImgTempl : public CZamImgBase
{
public:
    typedef T PixelType;

    // Invariant: m_pData is non-null from construction to destruction; its
    // nRefs counts the image objects sharing the picture.
    CZamImgTempl(int width, int height, int channels)
        : CZamImgBase(width, height, channels, static_cast<eIplBase_Type>(nDepth))
    {
    }
    CZamImgTempl(const CZamImgTempl& source) : CZamImgBase(static_cast<eIplBase_Type>(nDepth))
    {
        _Copy(source);
    }
    // From an image of any depth: this depth, the source's size and channels,
    // and the source's pixels only when the depths match.
    explicit CZamImgTempl(const CZamImgBase& source)
        : CZamImgBase(static_cast<eIplBase_Type>(nDepth))
    {
        _Copy(source);
    }
    CZamImgTempl& operator=(const CZamImgTempl&) = default;
    ~CZamImgTempl() override {}

    // The header for reading. It is shared with every image on the same
    // payload: changing it, its region of interest included, changes them all.
    IplImage* iplImage() const { return m_pData->pIplImage; }

    // The header for writing, this image's own: pixels are written and a
    // region of interest is set (cvSetImageROI) through it alone.
    IplImage* writableIplImage()
    {
        if (isShared())
            _CopyBeforeWrite();
        return m_pData->pIplImage;
    }

protected:
    bool isShared() const { return zamLoadRefCount(&m_pData->nRefs) > 1; }
};

// A new 8-bit image of the size of the source's region of interest, with the
// source's channel count; its pixels are uninitialised.
inline CZamImgTempl<unsigned char, 8> roiSizedImage(const CZamImgTempl<unsigned char, 8>& source)
{
    return CZamImgTempl<unsigned char, 8>(source.roiWidth(), source.roiHeight(),
                                          source.iplImage()->nChannels);
}
