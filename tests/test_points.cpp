// Points and OpenCV headers: rounding with convert / cvPoint, matrix headers
// from zamCvMat, and point storage that OpenCV reads and writes in place.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct RoundingCase
{
    float x, y;
    int expectedX, expectedY;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
const float kFloatMax = std::numeric_limits<float>::max();
// The largest float below one half. Adding 0.5 in single precision would round up to 1.0 and give
// 1; in double precision the sum stays below 1 and truncates to 0.
const float kBelowHalf = std::nextafter(0.5f, 0.0f);  // 0.49999997

// Each coordinate becomes the integer part of its value plus 0.5. So 2.5 gives 3 and -2.5 gives
// -2, but -1.2 gives -0.7 and then 0, not the nearest integer -1. Near the limits of int,
// neighbouring floats are 128 or more apart, which is why the table jumps from 2147483520 to
// 2147483648.
TEST(PointRounding, ConvertAndCvPointTruncateTheSumWithAHalf)
{
    const RoundingCase cases[] = {
        {2.4f, 2.5f, 2, 3},
        {kBelowHalf, 0.5f, 0, 1},  // the sum is formed in double precision
        {-0.4f, -0.5f, 0, 0},
        {-1.2f, -1.5f, 0, -1},  // below -0.5 truncation moves toward zero
        {-3.0f, -2.6f, -2, -2},
        {2.5f, -2.5f, 3, -2},
        {-1.0f, -0.5f, 0, 0},
        {kBelowHalf, 1000000000.0f, 0, 1000000000},
        {0.0f, -0.0f, 0, 0},
        // The extremes of int: sums inside it truncate, sums beyond it, and
        // coordinates that are not numbers, give INT_MIN.
        {2147483520.0f, -2147483648.0f, 2147483520, -2147483647},
        {2147483648.0f, -2147483904.0f, INT_MIN, INT_MIN},
        {kFloatMax, -kFloatMax, INT_MIN, INT_MIN},
        {kInfinity, -kInfinity, INT_MIN, INT_MIN},
        {kNaN, 1.0f, INT_MIN, 1},
        {-7.0f, -kNaN, -6, INT_MIN},
    };
    for (const RoundingCase& c : cases) {
        const Tmpl2DPoint<float> point{c.x, c.y};
        const CvPoint converted = convert(point);
        const CvPoint named = cvPoint(point);
        EXPECT_EQ(converted.x, c.expectedX) << "x = " << c.x;
        EXPECT_EQ(converted.y, c.expectedY) << "y = " << c.y;
        // Compared with the result of convert, so the two spellings are held to the same answer.
        EXPECT_EQ(named.x, converted.x) << "x = " << c.x;
        EXPECT_EQ(named.y, converted.y) << "y = " << c.y;
    }
}

struct HeaderCase
{
    int step, cols, rows, type;
    int expectedType;
};

// OpenCV's matrix signature with its continuous flag, which OpenCV 4 keeps
// in bit 14; the element type takes the low five bits.
const int kContinuousMatrix = 0x42424000;

TEST(MatrixHeader, ZamCvMatWrapsTheCallersMemoryAsGiven)
{
    const HeaderCase cases[] = {
        {640, 640, 480, 0, kContinuousMatrix},
        {640, 160, 480, CV_32FC1, kContinuousMatrix | CV_32FC1},
        {16, 2, 1, CV_32FC2, kContinuousMatrix | CV_32FC2},
        {24, 2, 3, 37, kContinuousMatrix | 5},  // higher bits of the type are dropped
        {24, 2, 3, 5, kContinuousMatrix | 5},
        {24, 2, 3, -1, kContinuousMatrix | 0x1F},
        {1000, 10, 4, CV_8UC1, kContinuousMatrix},  // a padded step keeps the flag
        {-3, -2, 0, CV_8UC3, kContinuousMatrix | CV_8UC3},  // nothing is checked
    };
    // Much smaller than the sizes in the table, and the second pass uses a null pointer. That
    // works because the test looks only at header fields and never reads through the data pointer.
    unsigned char memory[64] = {};
    for (unsigned char* data : {memory, static_cast<unsigned char*>(nullptr)}) {
        for (const HeaderCase& c : cases) {
            const CvMat header = zamCvMat(data, c.step, c.cols, c.rows, c.type);
            EXPECT_EQ(header.type, c.expectedType) << "type argument " << c.type;
            // Masking with 0x1F keeps five bits: 37 becomes 5, and -1 becomes 31.
            EXPECT_EQ(CV_MAT_TYPE(header.type), c.type & 0x1F);
            EXPECT_TRUE(CV_IS_MAT_CONT(header.type));
            EXPECT_EQ(header.step, c.step);
            // A null refcount marks the data as not owned by the header, so OpenCV's release calls
            // leave the caller's memory alone.
            EXPECT_EQ(header.refcount, nullptr);
            EXPECT_EQ(header.hdr_refcount, 0);
            EXPECT_EQ(header.data.ptr, data);
            EXPECT_EQ(header.rows, c.rows);
            EXPECT_EQ(header.cols, c.cols);
        }
    }
}

// Finds up to 12 corners at least 8 pixels apart, then shifts each by (0.8, -0.6), a distance of
// one pixel. That gives the refinement real work while keeping the true corner within its search
// window.
std::vector<cv::Point2f> cornersNear(const cv::Mat& grey)
{
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(grey, corners, 12, 0.05, 8);
    for (cv::Point2f& corner : corners)
        corner += cv::Point2f(0.8f, -0.6f);
    return corners;
}

TEST(PointStorage, OpenCVRefinesArrayStorageInPlace)
{
    const cv::Mat grey = zamtest::texture(cv::Size(160, 120), 7);
    const std::vector<cv::Point2f> start = cornersNear(grey);
    ASSERT_FALSE(start.empty());
    std::vector<cv::Point2f> expected = start;
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.01);
    cv::cornerSubPix(grey, expected, cv::Size(5, 5), cv::Size(-1, -1), criteria);

    const CZamImg8u image = zamtest::toZam8u(grey);
    CZamPointArray points = zamtest::toArray(start);
    const Tmpl2DPoint<float>* storage = points.GetData();
    // Created once the array is filled and read straight after the OpenCV call, so the helper
    // calls on either side stay out of the count.
    const zamtest::ArrCounter counter;
    cvFindCornerSubPix(image.iplImage(), asCvPoints(points.GetBuffer()), points.GetSize(),
                       cvSize(5, 5), cvSize(-1, -1), cvTermCriteria(criteria));

    EXPECT_EQ(counter.calls(), 0);
    EXPECT_EQ(points.GetData(), storage);
    EXPECT_EQ(zamtest::toPoints(points), expected);
    // Without this check, a refinement that moved nothing would also pass the comparison above.
    EXPECT_NE(zamtest::toPoints(points), start);
}

TEST(PointStorage, MatrixHeaderOverArrayStorageIsReadAndWrittenInPlace)
{
    CZamPointArray points = zamtest::toArray({{1.5f, -2.0f}, {3.0f, 4.25f}, {-6.0f, 0.5f}});
    Tmpl2DPoint<float>* storage = points.GetBuffer();
    const int count = points.GetSize();
    // Describes the array as one row with a two-channel float element per point, so the step is
    // the byte size of all three points together.
    CvMat header = zamCvMat(reinterpret_cast<unsigned char*>(storage),
                            count * static_cast<int>(sizeof(Tmpl2DPoint<float>)), count, 1,
                            CV_32FC2);

    const CvScalar sums = cvSum(&header);
    // The inputs are exact binary fractions, so the sums, -1.5 and 2.75, can be compared without a
    // tolerance.
    EXPECT_EQ(sums.val[0], 1.5 + 3.0 - 6.0);
    EXPECT_EQ(sums.val[1], -2.0 + 4.25 + 0.5);

    // Source and destination are the same header, so each value v is replaced by 2v + 1 in the
    // array's own storage: 1.5 becomes 4 and -6 becomes -11.
    cvConvertScale(&header, &header, 2.0, 1.0);
    const std::vector<cv::Point2f> scaled = {{4.0f, -3.0f}, {7.0f, 9.5f}, {-11.0f, 2.0f}};
    EXPECT_EQ(points.GetData(), storage);
    EXPECT_EQ(zamtest::toPoints(points), scaled);
}

}  // namespace
