// CZamImgBase: image payloads made, shared, detached and freed under atomic
// share counts.
#include "ZamLib.h"
#include "ZamAtomic.h"

#include <stdexcept>
#include <string>

namespace {

// The caller must reach the payload through an image that still holds it, so the count is at least
// 1 here.
void takeReference(tZamImgData* payload)
{
    zamAtomicIncrement(&payload->nRefs);
}

// Drops one reference; the last holder frees the picture and its record.
void dropReference(tZamImgData* payload)
{
    // Decides on the value the decrement returned, not on a second read: of two holders letting go
    // at once, just one sees 0 and frees.
    if (zamAtomicDecrement(&payload->nRefs) > 0)
        return;
    cvReleaseImage(&payload->pIplImage);
    delete payload;
}

// The count starts at 1 for the image that will store the record. If `new` throws, the caller
// still owns `image` and must release it.
tZamImgData* newPayload(IplImage* image, eIplBase_Type depth)
{
    return new tZamImgData{image, depth, 1};
}

tZamImgData* newPayload(int width, int height, int channels, eIplBase_Type depth)
{
    if (width < 1 || height < 1 || channels < 1)
        throw std::invalid_argument("CZamImgBase: cannot make a " + std::to_string(width) + " x " +
                                    std::to_string(height) + " image with " +
                                    std::to_string(channels) +
                                    " channel(s); sizes and channels must be at least 1");
    // Made step by step: cvCreateImage does not free its header when the size
    // check or the pixel allocation fails.
    IplImage* image = static_cast<IplImage*>(cvAlloc(sizeof(IplImage)));
    try {
        cvInitImageHeader(image, cvSize(width, height), depth, channels);
    } catch (...) {
        // No pixels exist yet, so freeing the header is enough.
        cvFree(&image);
        throw;
    }
    try {
        cvCreateData(image);
        // Stays inside the try because allocating the record can fail after the pixels exist.
        return newPayload(image, depth);
    } catch (...) {
        cvReleaseImage(&image);
        throw;
    }
}

}  // namespace

CZamImgBase::CZamImgBase(int width, int height, int channels, eIplBase_Type depth)
    : m_pData(newPayload(width, height, channels, depth)), m_eDepth(depth)
{
}

CZamImgBase::CZamImgBase(eIplBase_Type depth) : m_pData(nullptr), m_eDepth(depth) {}

CZamImgBase::~CZamImgBase()
{
    release();
}

CZamImgBase& CZamImgBase::operator=(const CZamImgBase& source)
{
    _Copy(source);
    return *this;
}

int CZamImgBase::roiWidth() const
{
    const IplImage* image = m_pData->pIplImage;
    return image->roi ? image->roi->width : image->width;
}

int CZamImgBase::roiHeight() const
{
    const IplImage* image = m_pData->pIplImage;
    return image->roi ? image->roi->height : image->height;
}

void CZamImgBase::_Copy(const CZamImgBase& source)
{
    // Covers self-assignment and two images already sharing one record, whose count must not
    // change.
    if (m_pData == source.m_pData)
        return;
    tZamImgData* payload;
    if (source.m_pData->nDepth == m_eDepth) {
        payload = source.m_pData;
        takeReference(payload);
    } else {
        const IplImage* from = source.m_pData->pIplImage;
        // An 8U source of 640 x 480 with 3 channels gives a 32F picture of that full size, without
        // the source's region of interest.
        payload = newPayload(from->width, from->height, from->nChannels, m_eDepth);
    }
    // Released only once the new payload is held, so an exception above leaves this image
    // unchanged.
    release();
    m_pData = payload;
}

void CZamImgBase::_CopyBeforeWrite()
{
    // Clones before letting go, since release() may free the source. With three sharers, the old
    // count drops to 2 and the copy starts at 1.
    IplImage* copy = cvCloneImage(m_pData->pIplImage);
    tZamImgData* payload;
    try {
        payload = newPayload(copy, m_eDepth);
    } catch (...) {
        cvReleaseImage(&copy);
        throw;
    }
    release();
    m_pData = payload;
}

void CZamImgBase::release()
{
    // Null when an image made from a depth alone was never filled.
    if (m_pData)
        dropReference(m_pData);
    m_pData = nullptr;
}
