// ZamLib: the image base class and the array storage and share-count functions
// that the container templates are built on.
//
// Images (CZamImgBase) share one payload record per picture and copy it only
// when a sharer is about to write. Arrays (CZamArrBase, a header-only template)
// keep their payload records themselves but allocate, free and count them only
// through the five Zam*Arr* functions below, so that arrays built by any module
// can hold one another's payloads.
#pragma once

#include <cstdint>

#include <opencv2/core/core_c.h>

#if defined(_WIN32)
#  if defined(ZAMLIB_BUILD)
#    define ZAMLIB_API __declspec(dllexport)
#  else
#    define ZAMLIB_API __declspec(dllimport)
#  endif
#else
#  define ZAMLIB_API __attribute__((visibility("default")))
#endif

// Share count of a payload: a signed 32-bit integer on every platform.
#if defined(_WIN32)
typedef long ZamRefCount;
#else
typedef std::int32_t ZamRefCount;
#endif
static_assert(sizeof(ZamRefCount) == 4, "share counts are 32-bit");

// Depth code of an image: the IplImage depth of its pixels.
enum eIplBase_Type
{
    eIplBase_8U = IPL_DEPTH_8U,
    eIplBase_32F = IPL_DEPTH_32F
};

// One picture, shared by every image object whose m_pData points here.
struct tZamImgData
{
    IplImage* pIplImage;  // OpenCV header owning the pixels
    std::int32_t nDepth;  // depth code the picture was made with
    ZamRefCount nRefs;    // image objects holding this record
};

// Payload of an array: element storage and share count.
//   nRefs >= 1: number of arrays holding it; above 1 it is read-only.
//   nRefs <  0: locked, one holder, never shared.
struct tZamArrayData
{
    void* pData;
    ZamRefCount nRefs;
};

// Reads a share count that other threads may change at the same time. The
// acquire pairs with the release in a decrement, so a holder that sees itself
// alone also sees every sharer's last use of the payload.
inline ZamRefCount zamLoadRefCount(const ZamRefCount* pnRefs)
{
#if defined(_MSC_VER)
    return *static_cast<const volatile ZamRefCount*>(pnRefs);
#elif defined(__GNUC__)
    return __atomic_load_n(pnRefs, __ATOMIC_ACQUIRE);
#else
#error "no atomic load known for this compiler"
#endif
}

// Image base class: one reference to a shared tZamImgData.
class ZAMLIB_API CZamImgBase
{
public:
    // A width x height image of `channels` channels and the given depth, the
    // region of interest covering it. Throws std::invalid_argument when a size
    // or the channel count is below 1, and OpenCV's error when the pixels
    // cannot be had; a failed construction leaves nothing allocated.
    CZamImgBase(int width, int height, int channels, eIplBase_Type depth);
    // An image without pixels, to be filled by _Copy at once.
    explicit CZamImgBase(eIplBase_Type depth);
    virtual ~CZamImgBase();

    // Shares the source's payload, as _Copy does; self-assignment is harmless.
    CZamImgBase& operator=(const CZamImgBase& source);

    int roiWidth() const;
    int roiHeight() const;

protected:
    CZamImgBase(const CZamImgBase&) = delete;

    // Takes the source's picture: shared when the depth codes match, otherwise a
    // fresh picture of this depth with the source's size and channel count (its
    // pixels are not converted). The source may be destroyed right after.
    void _Copy(const CZamImgBase& source);
    // Replaces a shared payload by a private copy: header values (region of
    // interest included) and pixels. Callers reread m_pData afterwards.
    void _CopyBeforeWrite();

    tZamImgData* m_pData;

private:
    void release();

    eIplBase_Type m_eDepth;
};

// Array storage: a writable block of `bytes` bytes (never 0). Never returns
// null; throws std::bad_alloc when memory is exhausted or the block is larger
// than the limit below.
ZAMLIB_API void* ZamArrAlloc(unsigned int bytes);
// The largest block ZamArrAlloc hands out, UINT_MAX (no limit) at load: a
// lower limit makes memory run out on purpose, for tests of that path.
ZAMLIB_API void zamSetArrAllocLimit(unsigned int bytes);
ZAMLIB_API void ZamArrFree(void* block);
// Atomic share-count changes. The decrement returns the new count; at 0 or
// below the caller frees the payload.
ZAMLIB_API int ZamArrayLockedIncrement(ZamRefCount* pnRefs);
ZAMLIB_API int ZamArrayLockedDecrement(ZamRefCount* pnRefs);
// The one empty record that every array without storage holds. Its count is
// positive, so it never looks locked; it lives in read-only memory and is never
// written, counted or freed.
ZAMLIB_API tZamArrayData* zamGetInitPtrArray();

// Running totals of the array functions since load, for leak checks.
struct tZamArrStats
{
    long long nAllocs;
    long long nFrees;
    long long nIncrements;
    long long nDecrements;
};
ZAMLIB_API tZamArrStats zamGetArrStats();
