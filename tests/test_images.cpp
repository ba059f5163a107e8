// Images: sharing, copy-on-write through writableIplImage, region-sized images
// and the ZamLib layer's image payloads.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

using zamtest::payloadOf;
using zamtest::refsOf;

namespace {

// The new image has no region of interest, so cvSet reaches every pixel. It is also the sole
// holder of its payload, so asking for the writable header makes no copy here.
CZamImg8u filled(int width, int height, unsigned char value)
{
    CZamImg8u image(width, height, 1);
    cvSet(image.writableIplImage(), cvScalarAll(value));
    return image;
}

// Takes x before y, while CV_IMAGE_ELEM wants the row first, hence the swapped arguments. The
// macro indexes from the start of the image data and ignores any region of interest, so
// coordinates are those of the whole image. It fits single-channel images only.
unsigned char pixel(const CZamImg8u& image, int x, int y)
{
    return CV_IMAGE_ELEM(image.iplImage(), unsigned char, y, x);
}

TEST(Image, SizedConstructorMakesTheWholeImageTheRegion)
{
    const CZamImg32f image(7, 5, 3);
    const IplImage* header = image.iplImage();
    EXPECT_EQ(header->width, 7);
    EXPECT_EQ(header->height, 5);
    EXPECT_EQ(header->nChannels, 3);
    EXPECT_EQ(header->depth, IPL_DEPTH_32F);
    EXPECT_EQ(image.roiWidth(), 7);
    EXPECT_EQ(image.roiHeight(), 5);
    EXPECT_EQ(refsOf(image), 1);
}

TEST(Image, SizedConstructorRejectsSizesBelowOneNamingThem)
{
    // Each row breaks one argument: width zero, height zero, channels zero, then a negative width.
    // The message is searched for width and height alone, so the third row looks for "5 x 5".
    const int cases[][3] = {{0, 5, 1}, {5, 0, 1}, {5, 5, 0}, {-3, 5, 1}};
    for (const auto& c : cases) {
        try {
            CZamImg8u image(c[0], c[1], c[2]);
            ADD_FAILURE() << "accepted " << c[0] << " x " << c[1];
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(std::to_string(c[0]) + " x " + std::to_string(c[1])),
                      std::string::npos)
                << message;
        }
    }
}

TEST(Image, ReadingASharedImageNeverCopiesIt)
{
    const CZamImg8u original = filled(8, 6, 7);
    const CZamImg8u copy(original);
    EXPECT_EQ(payloadOf(copy), payloadOf(original));
    EXPECT_EQ(copy.iplImage(), original.iplImage());
    EXPECT_EQ(refsOf(original), 2);
}

TEST(Image, WritingASharedImageDetachesAndKeepsTheOthersPixels)
{
    CZamImg8u original = filled(8, 6, 7);
    const CZamImg8u other(original);
    const CZamImg8u third(original);
    IplImage* written = original.writableIplImage();
    // The macro takes row 2, then column 3, which is the point pixel() calls (3, 2).
    CV_IMAGE_ELEM(written, unsigned char, 2, 3) = 200;

    EXPECT_NE(payloadOf(original), payloadOf(other));
    EXPECT_EQ(refsOf(original), 1);
    // Three images held the payload before the write. The writer left for its own copy, so two
    // remain on the old one.
    EXPECT_EQ(refsOf(other), 2);
    EXPECT_EQ(pixel(original, 3, 2), 200);
    EXPECT_EQ(pixel(original, 4, 2), 7);  // the old pixels, plus the write
    EXPECT_EQ(pixel(other, 3, 2), 7);
    EXPECT_EQ(pixel(third, 3, 2), 7);
}

TEST(Image, DetachKeepsTheRegionOfInterest)
{
    CZamImg8u original = filled(20, 10, 1);
    // The region is set before the second image exists, so both share one header that carries it.
    // The later detach has to copy the region along with the pixels.
    cvSetImageROI(original.iplImage(), cvRect(2, 3, 5, 4));
    const CZamImg8u other(original);
    const IplImage* written = original.writableIplImage();
    ASSERT_NE(written, other.iplImage());
    // An ASSERT rather than an EXPECT, since the next lines dereference roi and must not run when
    // it is null.
    ASSERT_NE(written->roi, nullptr);
    EXPECT_EQ(written->roi->xOffset, 2);
    EXPECT_EQ(written->roi->yOffset, 3);
    EXPECT_EQ(original.roiWidth(), 5);
    EXPECT_EQ(original.roiHeight(), 4);
}

TEST(Image, CountsOfOneOrBelowNeverCopy)
{
    for (const ZamRefCount refs : {1, 0, -1}) {
        CZamImg8u image = filled(4, 4, 1);
        tZamImgData* payload = payloadOf(image);
        // Counts of 0 and -1 do not arise from plain construction, so the test writes them into
        // the payload by hand. The check is that only a count above one triggers a copy.
        payload->nRefs = refs;
        EXPECT_EQ(image.writableIplImage(), payload->pIplImage) << "count " << refs;
        EXPECT_EQ(payloadOf(image), payload);
        // Puts back the count of a single holder before the image is destroyed at the end of the
        // loop body.
        payload->nRefs = 1;
    }
}

TEST(Image, RoiSizedImageTakesTheRegionsSizeAndChannels)
{
    CZamImg8u source(40, 30, 3);
    cvSetImageROI(source.iplImage(), cvRect(5, 6, 17, 9));
    const CZamImg8u sized = roiSizedImage(source);
    EXPECT_EQ(sized.iplImage()->width, 17);
    EXPECT_EQ(sized.iplImage()->height, 9);
    EXPECT_EQ(sized.iplImage()->nChannels, 3);
    EXPECT_EQ(sized.iplImage()->roi, nullptr);
}

// Sizes whose bytes overflow OpenCV's int image size: OpenCV's error, and no
// header or pixels left allocated (the leak checker sees any).
TEST(Image, SizesOpenCVRefusesLeaveNothingAllocated)
{
    // Each product just has to pass INT_MAX, 2147483647: 46341 x 46341 is 2147488281, 65536 x
    // 32768 is 2147483648, and 30000 x 30000 x 3 is 2700000000.
    const int cases[][3] = {{46341, 46341, 1}, {65536, 32768, 1}, {30000, 30000, 3}};
    for (const auto& c : cases) {
        EXPECT_THROW(CZamImg8u(c[0], c[1], c[2]), cv::Exception) << c[0] << " x " << c[1];
    }
    // Four bytes per pixel lower the limit: 23171 x 23171 x 4 is 2147580964, while a side of 23170
    // would still fit.
    EXPECT_THROW(CZamImg32f(23171, 23171, 1), cv::Exception);
}

// A region set through the writable header is this image's own: images
// sharing the payload keep their region and pixels.
TEST(Image, RegionSetThroughTheWritableHeaderLeavesTheSharersAlone)
{
    CZamImg8u original = filled(20, 10, 1);
    const CZamImg8u sharer(original);
    cvSetImageROI(original.writableIplImage(), cvRect(2, 3, 5, 4));
    // The first writable call detached the image, so this one returns the same header, region
    // included, and cvSet fills only those 5 x 4 pixels.
    cvSet(original.writableIplImage(), cvScalarAll(9));

    EXPECT_EQ(original.roiWidth(), 5);
    EXPECT_EQ(original.roiHeight(), 4);
    EXPECT_EQ(sharer.iplImage()->roi, nullptr);
    EXPECT_EQ(sharer.roiWidth(), 20);
    EXPECT_EQ(sharer.roiHeight(), 10);
    EXPECT_EQ(cv::countNonZero(zamtest::asMat(sharer.iplImage()) != 1), 0);
    cvResetImageROI(original.writableIplImage());
    // The region spans columns 2 to 6 and rows 3 to 6. The first two points are its opposite
    // corners, the last two lie one step outside it.
    EXPECT_EQ(pixel(original, 2, 3), 9);
    EXPECT_EQ(pixel(original, 6, 6), 9);
    EXPECT_EQ(pixel(original, 7, 6), 1);
    EXPECT_EQ(pixel(original, 2, 2), 1);
}

TEST(Image, ConvertingConstructorTakesItsOwnDepthAndTheSourcesSize)
{
    const CZamImg8u source(12, 7, 1);
    const CZamImg32f floats(source);
    EXPECT_EQ(floats.iplImage()->depth, IPL_DEPTH_32F);
    EXPECT_EQ(floats.iplImage()->width, 12);
    EXPECT_EQ(floats.iplImage()->height, 7);
    EXPECT_NE(payloadOf(floats), payloadOf(source));
    EXPECT_EQ(refsOf(source), 1);
}

// Whether the compiler copies the local or builds it directly in the caller, the result must end
// as the only holder of the payload.
CZamImg8u madeInAFunction()
{
    CZamImg8u local = filled(5, 5, 42);
    return local;
}

TEST(Image, ReturnedByValueOutlivesItsLocal)
{
    const CZamImg8u result = madeInAFunction();
    EXPECT_EQ(refsOf(result), 1);
    EXPECT_EQ(pixel(result, 4, 4), 42);
}

TEST(Image, AssignmentSharesAndSwapKeepsCountsRight)
{
    CZamImg8u a = filled(3, 3, 1);
    CZamImg8u b = filled(3, 3, 2);
    tZamImgData* const pa = payloadOf(a);
    tZamImgData* const pb = payloadOf(b);
    // The payload pointers are taken beforehand, so the checks show that the payloads changed
    // hands and no pixels were copied. Any temporary sharing during the swap must be gone
    // afterwards, leaving both counts at one.
    std::swap(a, b);
    EXPECT_EQ(payloadOf(a), pb);
    EXPECT_EQ(payloadOf(b), pa);
    EXPECT_EQ(refsOf(a), 1);
    EXPECT_EQ(refsOf(b), 1);

    a = b;
    EXPECT_EQ(payloadOf(a), pa);
    EXPECT_EQ(refsOf(a), 2);
    const CZamImg8u& self = a;
    // The reference names a itself, so this is self-assignment. The count must stay at two, for a
    // and b, and the pixels must survive.
    a = self;
    EXPECT_EQ(refsOf(a), 2);
    EXPECT_EQ(pixel(a, 0, 0), 1);
}

TEST(Image, DestroyingThroughTheBaseDestroysWholly)
{
    const CZamImg8u kept = filled(3, 3, 9);
    CZamImgBase* sharer = new CZamImg8u(kept);
    EXPECT_EQ(refsOf(kept), 2);
    // Deleting through a base pointer is defined only when the base destructor is virtual. The
    // count falling back to one shows that the deleted image gave up its hold on the payload.
    delete sharer;
    EXPECT_EQ(refsOf(kept), 1);
}

}  // namespace
