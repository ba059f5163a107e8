// FindCorner and CornerSubPix: the same corners as OpenCV on the same pixels,
// result sizes and storage, copy-on-write of arrays and images, and OpenCV's
// rejections passed on with nothing left behind.
#include "Fixtures.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

using zamtest::ArrCounter;
using zamtest::asMat;
using zamtest::capacityOf;
using zamtest::onEmptyRecord;
using zamtest::payloadOf;
using zamtest::refsOf;
using zamtest::toPoints;

namespace {

// The refinement settings the library fixes, in OpenCV's C++ terms.
const cv::Size kWindow(5, 5);
// A zero zone of (-1, -1) is OpenCV's way of saying there is none: every pixel of the search
// window counts, the middle included.
const cv::Size kZeroZone(-1, -1);
// Only the COUNT flag is set, so OpenCV runs by the limit of 10 iterations and does not consult
// the 0.1f. It is written as a widened float, which is not the same double as 0.1.
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT, 10, double(0.1f));

struct Scene
{
    std::string name;
    CZamImg8u image;
};

// Grey scenes: a texture always, with a region of interest inside a larger
// texture, and the shared photographs when present.
std::vector<Scene> scenes()
{
    std::vector<Scene> out;
    out.push_back({"texture", zamtest::toZam8u(zamtest::texture({320, 240}, 7))});
    Scene framed{"texture region", zamtest::toZam8u(zamtest::texture({200, 150}, 9))};
    // The region ends at (114, 88) inside 200 x 150, so there is texture on all four sides of it.
    // Code that searched the whole picture, or reported positions from the picture's origin, would
    // give different corners here.
    cvSetImageROI(framed.image.iplImage(), cvRect(50, 40, 64, 48));
    out.push_back(framed);
    // A photograph that cannot be loaded comes back empty and is left out, so the tests still run
    // on the two textures without the files.
    for (const char* name : {"basketball1.png", "building.jpg", "left01.jpg"}) {
        const cv::Mat photo = zamtest::loadGrey(name);
        if (!photo.empty())
            out.push_back({name, zamtest::toZam8u(photo)});
    }
    return out;
}

// The pixels OpenCV sees through the image's header: its region of interest.
cv::Mat pixelsOf(const CZamImg8u& image)
{
    return asMat(image.iplImage());
}

// The reference for both functions under test. With refine false it gives the starting points for
// CornerSubPix; with refine true it runs both OpenCV steps as FindCorner is expected to. Block
// size 3 and the minimal-eigenvalue measure are fixed here; 0.04 is the Harris factor, which plays
// no part while the Harris flag is false.
std::vector<cv::Point2f> openCVCorners(const CZamImg8u& image, double quality,
                                       double minDistance, int maximum, bool refine)
{
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(pixelsOf(image), corners, maximum, quality, minDistance,
                            cv::noArray(), 3, false, 0.04);
    if (refine && !corners.empty())
        cv::cornerSubPix(pixelsOf(image), corners, kWindow, kZeroZone, kCriteria);
    return corners;
}

// Bit-for-bit equality of two point lists, order included.
::testing::AssertionResult sameBits(const std::vector<cv::Point2f>& actual,
                                    const std::vector<cv::Point2f>& expected)
{
    // The loop below indexes both lists with the same i, so unequal lengths have to be settled
    // first.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " points, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        // Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, and a difference in the
        // last bit of a coordinate is enough to fail.
        if (std::memcmp(&actual[i], &expected[i], sizeof(cv::Point2f)) != 0)
            return ::testing::AssertionFailure() << "point " << i << " is " << actual[i]
                                                 << ", expected " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

// Black with `count` white 5 x 5 squares 40 pixels apart: with a minimum
// distance of 20, exactly one corner per square.
CZamImg8u squares(int count)
{
    // The picture is 170 rows by 410 columns, ten squares to a row. The tenth ends at x = 385 and
    // the fourth row at y = 145, so up to 40 squares fit; a 41st would start at y = 180, outside
    // the picture, and OpenCV would throw. With 37, the last one is at (260, 140).
    cv::Mat scene(170, 410, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < count; ++i)
        scene(cv::Rect(20 + 40 * (i % 10), 20 + 40 * (i / 10), 5, 5)) = 255;
    return zamtest::toZam8u(scene);
}
const double kSquaresQuality = 0.1;
// Twenty lies between two scales: the corners of one 5-pixel square are closer than that and
// collapse to the strongest, while neighbouring squares have 35 black pixels between them and keep
// theirs.
const double kSquaresDistance = 20;

CZamImg8u flat(int width, int height)
{
    // cv::Mat takes rows before columns, hence the swapped order. An even grey has no gradient
    // anywhere, so no corner can be found in it.
    return zamtest::toZam8u(cv::Mat(height, width, CV_8UC1, cv::Scalar(128)));
}

// A private array holding OpenCV's first `count` corners, with room for `capacity`.
CZamPointArray firstCorners(const CZamImg8u& image, int count, int capacity)
{
    const std::vector<cv::Point2f> corners = openCVCorners(image, 0.01, 10, count, false);
    EXPECT_EQ(corners.size(), static_cast<size_t>(count));
    CZamPointArray out;
    // Two calls on purpose: the first makes the room, the second lowers the size while the
    // capacity stays. With 6 and 8 the array ends up holding 6 points with space for 8.
    out.SetSize(capacity);
    out.SetSize(count);
    // OpenCV returns no more than `count` corners when given that maximum, so the copy cannot run
    // past the sized array, even if the check above has failed without stopping the test. It
    // relies on both point types being two packed floats, x first.
    std::memcpy(out.GetBuffer(), corners.data(), sizeof(cv::Point2f) * corners.size());
    return out;
}

// --- FindCorner ------------------------------------------------------------

struct Search
{
    double quality;
    double minDistance;
    int maximum;
};

TEST(FindCorner, CornersEqualOpenCVPointForPointInOrder)
{
    // The last search has a minimum distance of 0, for which OpenCV skips the spacing test
    // altogether and simply takes the 40 strongest corners.
    const Search searches[] = {{0.01, 10, 100}, {0.05, 3, 500}, {0.001, 0, 40}};
    for (const Scene& scene : scenes()) {
        for (const Search& s : searches) {
            for (const bool refine : {false, true}) {
                SCOPED_TRACE(scene.name + (refine ? ", refined" : ", unrefined") +
                             ", maximum " + std::to_string(s.maximum));
                const std::vector<cv::Point2f> expected =
                    openCVCorners(scene.image, s.quality, s.minDistance, s.maximum, refine);
                // Without this, two empty lists would compare equal and the case would prove
                // nothing.
                ASSERT_FALSE(expected.empty());
                const CZamPointArray found = FindCorner(scene.image, s.quality, s.minDistance,
                                                        refine, s.maximum, nullptr);
                EXPECT_TRUE(sameBits(toPoints(found), expected));
            }
        }
    }
}

TEST(FindCorner, CallerScratchImagesGiveTheSameCorners)
{
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const int w = scene.image.roiWidth();
        const int h = scene.image.roiHeight();
        // The scratch images have the size of the region of interest, not of the whole picture: 64
        // x 48 for the framed texture, although its picture is 200 x 150.
        CZamImg32f scratch[2] = {CZamImg32f(w, h, 1), CZamImg32f(w, h, 1)};
        const CZamPointArray found = FindCorner(scene.image, 0.01, 10, true, 100, scratch);
        EXPECT_TRUE(sameBits(toPoints(found), openCVCorners(scene.image, 0.01, 10, 100, true)));
    }
}

// One search over a known number of squares and the array it must give. With one corner per
// square, the size is the smaller of `squares` and `maximum`, while the capacity is `maximum` in
// every case: 37 squares with a maximum of 100 give size 37 and capacity 100.
struct Storage
{
    int squares;
    int maximum;
    int size;
    int capacity;
};

TEST(FindCorner, ResultHoldsTheCornersFoundWithRoomForTheMaximum)
{
    const Storage cases[] = {
        {37, 100, 37, 100},  // fewer found than asked for
        {37, 37, 37, 37},    // exactly the maximum
        {37, 20, 20, 20},    // more there than asked for
    };
    for (const Storage& c : cases) {
        SCOPED_TRACE("maximum " + std::to_string(c.maximum));
        const CZamImg8u image = squares(c.squares);
        for (const bool refine : {false, true}) {
            const CZamPointArray found =
                FindCorner(image, kSquaresQuality, kSquaresDistance, refine, c.maximum, nullptr);
            EXPECT_EQ(found.GetSize(), c.size);
            EXPECT_EQ(capacityOf(found), c.capacity);
            EXPECT_EQ(refsOf(found), 1);
            EXPECT_TRUE(sameBits(toPoints(found), openCVCorners(image, kSquaresQuality,
                                                                kSquaresDistance, c.maximum,
                                                                refine)));
        }
    }
}

TEST(FindCorner, NoCornerFoundGivesTheSharedEmptyArray)
{
    // 10 x 10 is too small for the refinement window: refining anything would throw.
    const CZamImg8u image = flat(10, 10);
    for (const bool refine : {false, true}) {
        // Counting starts before the search and is read while `found` is still alive. Equal
        // allocations and frees therefore mean that a working array, if one was made, is already
        // gone and that the result owns no storage of its own.
        ArrCounter counter;
        const CZamPointArray found = FindCorner(image, 0.01, 10, refine, 100, nullptr);
        EXPECT_EQ(found.GetSize(), 0);
        EXPECT_TRUE(onEmptyRecord(found));
        EXPECT_EQ(counter.allocs(), counter.frees());
    }
}

TEST(FindCorner, MaximumOfZeroOrBelowReturnsEmptyWithoutSearching)
{
    const CZamImg8u image = squares(37);
    // OpenCV itself reads a maximum of zero or below as "no limit", so passing these values on
    // would ask for every corner instead of none.
    for (const int maximum : {0, -1, INT_MIN}) {
        SCOPED_TRACE("maximum " + std::to_string(maximum));
        ArrCounter counter;
        // A quality of 0 would make OpenCV throw, were it reached.
        const CZamPointArray found = FindCorner(image, 0, 10, true, maximum, nullptr);
        EXPECT_TRUE(onEmptyRecord(found));
        EXPECT_EQ(found.GetSize(), 0);
        // Stricter than a balance of allocations and frees: the array allocator must not be
        // touched at all.
        EXPECT_EQ(counter.calls(), 0);
    }
}

struct Rejected
{
    const char* what;
    CZamImg8u image;
    double quality;
    double minDistance;
    bool refine;
};

// A 14 x 14 image with one square: corners are found, but the picture is
// smaller than the 15 x 15 that refinement needs.
CZamImg8u tooSmallToRefine()
{
    // Refinement needs twice the half-window plus 5 pixels each way, 2 * 5 + 5 = 15, so 14 is the
    // largest size that is still refused.
    cv::Mat scene(14, 14, CV_8UC1, cv::Scalar(0));
    scene(cv::Rect(5, 5, 4, 4)) = 255;
    return zamtest::toZam8u(scene);
}

CZamImg8u colour()
{
    // The same texture and seed as the grey picture in the rejection test, so the channel count is
    // the only thing that can cause the refusal.
    cv::Mat grey = zamtest::texture({64, 48}, 4);
    cv::Mat bgr;
    cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
    return zamtest::toZam8u(bgr);
}

TEST(FindCorner, OpenCVRejectionsReachTheCallerWithEverythingReleased)
{
    const CZamImg8u grey = zamtest::toZam8u(zamtest::texture({64, 48}, 4));
    const Rejected cases[] = {
        {"quality 0", grey, 0, 10, false},
        {"negative quality", grey, -0.5, 10, false},
        {"negative minimum distance", grey, 0.01, -1, false},
        {"three channels", colour(), 0.01, 10, false},
        {"too small to refine", tooSmallToRefine(), 0.01, 1, true},
    };
    for (const Rejected& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = c.image.roiWidth();
        const int h = c.image.roiHeight();
        CZamImg32f scratch[2] = {CZamImg32f(w, h, 1), CZamImg32f(w, h, 1)};
        // Each rejection is tried without scratch images and with the caller's. The cast gives
        // both list elements the same pointer type; a bare nullptr would leave the list's type
        // undeducible.
        for (CZamImg32f* s : {static_cast<CZamImg32f*>(nullptr), scratch}) {
            ArrCounter counter;
            EXPECT_THROW(FindCorner(c.image, c.quality, c.minDistance, c.refine, 100, s),
                         cv::Exception);
            // Shows that the result array already existed when OpenCV threw; otherwise the balance
            // below could hold as 0 == 0.
            EXPECT_GT(counter.allocs(), 0);
            EXPECT_EQ(counter.allocs(), counter.frees());
        }
    }
}

TEST(FindCorner, SourceSharedWithAnotherImageStaysShared)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({64, 48}, 2));
    const CZamImg8u sharer(image);
    FindCorner(image, 0.01, 5, true, 50, nullptr);
    // The search only reads its source, so it must not trigger the copy that writing to a shared
    // picture would.
    EXPECT_EQ(payloadOf(image), payloadOf(sharer));
    EXPECT_EQ(refsOf(image), 2);
}

TEST(FindCorner, SharedScratchImagesAreDetachedTempImageFirst)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({64, 48}, 2));
    // Both elements on one picture: the first detached leaves the other alone
    // with it, so the second is not copied.
    CZamImg32f scratch[2] = {CZamImg32f(64, 48, 1), CZamImg32f(64, 48, 1)};
    scratch[1] = scratch[0];
    const tZamImgData* picture = payloadOf(scratch[0]);
    FindCorner(image, 0.01, 5, false, 50, scratch);
    // Pins the order of detaching. Element 1 goes first while two images hold the picture, so it
    // gets a copy and the count falls to 1; element 0 is then the sole holder and stays where it
    // was. In the opposite order element 0 would be the one to move.
    EXPECT_EQ(payloadOf(scratch[0]), picture);
    EXPECT_NE(payloadOf(scratch[1]), picture);
    EXPECT_EQ(refsOf(scratch[0]), 1);
    EXPECT_EQ(refsOf(scratch[1]), 1);
}

TEST(FindCorner, ScratchImagesSharedWithOthersAreDetachedAndTheOthersKeepTheirPixels)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({64, 48}, 2));
    CZamImg32f scratch[2] = {CZamImg32f(64, 48, 1), CZamImg32f(64, 48, 1)};
    cvSet(scratch[0].iplImage(), cvScalarAll(3));
    cvSet(scratch[1].iplImage(), cvScalarAll(4));
    const CZamImg32f others[2] = {scratch[0], scratch[1]};
    FindCorner(image, 0.01, 5, false, 50, scratch);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(payloadOf(scratch[i]), payloadOf(others[i]));
        EXPECT_EQ(refsOf(others[i]), 1);
        // Subtracting the fill value, 3 or 4, must leave zero everywhere. The infinity norm is the
        // largest absolute difference, so a single changed pixel shows.
        EXPECT_EQ(cv::norm(asMat(others[i].iplImage()) - cv::Scalar(3 + i), cv::NORM_INF), 0);
    }
}

// Distances at or beyond the region's diagonal, which OpenCV's grid overruns
// from 2^31 on, give the diagonal's corners: the strongest alone.
TEST(FindCorner, DistanceBeyondTheDiagonalGivesTheDiagonalsCorners)
{
    // Amounts added to the diagonal, not distances themselves. The 0 tests the diagonal exactly;
    // from 2147483647 on, the sum passes 2^31 for every scene, and adding infinity gives infinity.
    const double kHuge[] = {0, 1, 1e6, 2147483647.0, 4294967296.0, 1e300,
                            std::numeric_limits<double>::infinity()};
    for (const Scene& scene : scenes()) {
        const double diagonal = std::hypot(scene.image.roiWidth(), scene.image.roiHeight());
        for (const bool refine : {false, true}) {
            // Two pixels of a w x h region are at most hypot(w - 1, h - 1) apart, always less than
            // its diagonal. At the diagonal the strongest corner therefore rules out all others:
            // for the 64 x 48 region the distance is 80, and no pair reaches it.
            const std::vector<cv::Point2f> expected =
                openCVCorners(scene.image, 0.01, diagonal, 100, refine);
            ASSERT_EQ(expected.size(), 1u) << scene.name;
            for (const double beyond : kHuge) {
                SCOPED_TRACE(scene.name + ", diagonal + " + std::to_string(beyond) +
                             (refine ? ", refined" : ""));
                const CZamPointArray found =
                    FindCorner(scene.image, 0.01, diagonal + beyond, refine, 100, nullptr);
                EXPECT_TRUE(sameBits(toPoints(found), expected));
            }
        }
    }
}

// OpenCV requires a minimum distance of at least 0, which neither NaN nor negative infinity
// satisfies. The handling of distances beyond the diagonal must let both through unchanged, or the
// exception would be lost.
TEST(FindCorner, DistanceThatIsNotANumberKeepsOpenCVsRefusal)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({64, 48}, 4));
    EXPECT_THROW(FindCorner(image, 0.01, std::nan(""), false, 100, nullptr), cv::Exception);
    EXPECT_THROW(FindCorner(image, 0.01, -std::numeric_limits<double>::infinity(), false, 100,
                            nullptr),
                 cv::Exception);
}

// --- CornerSubPix ----------------------------------------------------------

TEST(CornerSubPix, BothFormsEqualOpenCVPointForPoint)
{
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<cv::Point2f> start = openCVCorners(scene.image, 0.01, 10, 100, false);
        std::vector<cv::Point2f> expected = start;
        cv::cornerSubPix(pixelsOf(scene.image), expected, kWindow, kZeroZone, kCriteria);

        CZamPointArray array = zamtest::toArray(start);
        CornerSubPix(scene.image, array);
        EXPECT_TRUE(sameBits(toPoints(array), expected));

        std::vector<cv::Point2f> onePerCall;
        // OpenCV refines each point independently of the others in the list, so one call per point
        // must add up to the result of a single call for all.
        for (const cv::Point2f& p : start) {
            Tmpl2DPoint<float> point{p.x, p.y};
            CornerSubPix(scene.image, point);
            onePerCall.emplace_back(point.x, point.y);
        }
        EXPECT_TRUE(sameBits(onePerCall, expected));
    }
}

TEST(CornerSubPix, SharedArrayDetachesAndTheSharerKeepsTheOldPoints)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({160, 120}, 5));
    CZamPointArray refined = firstCorners(image, 4, 4);
    const std::vector<cv::Point2f> before = toPoints(refined);
    const CZamPointArray sharer(refined);
    // Taken before the call, as `refined` moves to a new record. The sharer keeps the old one
    // alive, so the pointer can still be compared afterwards.
    const tZamArrayData* old = payloadOf(refined);
    const int capacity = capacityOf(refined);

    CornerSubPix(image, refined);

    std::vector<cv::Point2f> expected = before;
    cv::cornerSubPix(pixelsOf(image), expected, kWindow, kZeroZone, kCriteria);
    EXPECT_NE(payloadOf(refined), old);
    EXPECT_EQ(payloadOf(sharer), old);
    // A count of 1 shows that the refined array gave up its hold on the old record when it
    // detached.
    EXPECT_EQ(refsOf(sharer), 1);
    EXPECT_EQ(capacityOf(refined), capacity);
    EXPECT_TRUE(sameBits(toPoints(refined), expected));
    EXPECT_TRUE(sameBits(toPoints(sharer), before));
}

TEST(CornerSubPix, PrivateArrayIsRefinedInPlace)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({160, 120}, 5));
    // Two places are left spare so that a reallocation to the exact size would show up as a
    // capacity of 6.
    CZamPointArray points = firstCorners(image, 6, 8);
    const Tmpl2DPoint<float>* storage = points.GetData();
    std::vector<cv::Point2f> expected = toPoints(points);
    cv::cornerSubPix(pixelsOf(image), expected, kWindow, kZeroZone, kCriteria);

    // Started only after the setup, whose own allocations would otherwise be counted. Zero calls
    // then means that not even a temporary array was made.
    ArrCounter counter;
    CornerSubPix(image, points);

    EXPECT_EQ(points.GetData(), storage);
    EXPECT_EQ(points.GetSize(), 6);
    EXPECT_EQ(capacityOf(points), 8);
    EXPECT_EQ(counter.calls(), 0);
    EXPECT_TRUE(sameBits(toPoints(points), expected));
}

TEST(CornerSubPix, EmptyArrayIsLeftAsItWas)
{
    // A three-channel 4 x 4 picture: OpenCV would throw on it for any point.
    const CZamImg8u unusable(4, 4, 3);
    CZamPointArray none;
    CZamPointArray sized;
    // Growing and then shrinking to 0 leaves an array with no points but a record of its own,
    // unlike `none`, which sits on the shared empty record.
    sized.SetSize(4);
    sized.SetSize(0);
    // The second holder makes an early detach visible: if the array were made private before its
    // size was looked at, `sized` would have a new record and the count would not be 2.
    const CZamPointArray sharer(sized);

    ArrCounter counter;
    CornerSubPix(unusable, none);
    CornerSubPix(unusable, sized);

    EXPECT_TRUE(onEmptyRecord(none));
    EXPECT_EQ(payloadOf(sized), payloadOf(sharer));
    EXPECT_EQ(refsOf(sized), 2);
    EXPECT_EQ(counter.calls(), 0);
}

TEST(CornerSubPix, ImageSharedWithAnotherStaysShared)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({160, 120}, 5));
    const CZamImg8u sharer(image);
    CZamPointArray points = firstCorners(image, 3, 3);
    Tmpl2DPoint<float> point = points.GetData()[0];
    CornerSubPix(image, point);
    CornerSubPix(image, points);
    EXPECT_EQ(payloadOf(image), payloadOf(sharer));
    EXPECT_EQ(refsOf(image), 2);
}

// Coordinates OpenCV's window arithmetic cannot take: not finite, or not
// strictly inside int. -2^31 is int's lowest value, but the window reaches
// below it.
const float kUnrefinable[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              3e9f,
                              -3e9f,
                              1e30f,
                              -1e30f,
                              2147483648.0f,
                              -2147483648.0f};

// The same bits, NaN included.
bool sameBits(const Tmpl2DPoint<float>& a, const cv::Point2f& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where the bad points go among the first `good` of the good ones.
struct Mix
{
    // Positions in the finished list, in ascending order, since each insertion shifts the points
    // after it.
    std::vector<int> badAt;
    size_t good;
};

// The good points in order with a bad one (alternately in x and in y) at each
// of the mix's positions.
std::vector<cv::Point2f> mixed(const Mix& mix, const std::vector<cv::Point2f>& good, float bad)
{
    std::vector<cv::Point2f> out(good.begin(), good.begin() + mix.good);
    // Inserting at {2, 3} among six points gives g0 g1 bad bad g2 g3 g4 g5, with the bad value in
    // x at the even position 2 and in y at the odd position 3. Each position may be at most the
    // current length, so {6} appends, and {0, 1, 2} builds a list from nothing.
    for (const int at : mix.badAt)
        out.insert(out.begin() + at, at % 2 ? cv::Point2f(10, bad) : cv::Point2f(bad, 10));
    return out;
}

TEST(CornerSubPix, PointsOpenCVCannotTakeAreLeftAsTheyWereAndTheOthersRefined)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({160, 120}, 5));
    const std::vector<cv::Point2f> corners = openCVCorners(image, 0.01, 10, 6, false);
    // Must stop the test on failure, because the mixes below take six points from this list.
    ASSERT_EQ(corners.size(), 6u);
    // Refined once, without bad points among them. That serves every mix, as a point's result does
    // not depend on its neighbours in the list.
    std::vector<cv::Point2f> refined = corners;
    cv::cornerSubPix(pixelsOf(image), refined, kWindow, kZeroZone, kCriteria);
    for (const float bad : kUnrefinable) {
        SCOPED_TRACE("coordinate " + std::to_string(bad));
        for (const cv::Point2f& point : {cv::Point2f(bad, 10), cv::Point2f(10, bad)}) {
            Tmpl2DPoint<float> one{point.x, point.y};
            CornerSubPix(image, one);
            EXPECT_TRUE(sameBits(one, point));
        }
        // Bad points first, among the others, last, and alone.
        const Mix mixes[] = {{{0}, 6}, {{2, 3}, 6}, {{6}, 6}, {{0, 1, 2}, 0}};
        for (const Mix& mix : mixes) {
            const std::vector<cv::Point2f> input = mixed(mix, corners, bad);
            CZamPointArray array = zamtest::toArray(input);
            CornerSubPix(image, array);
            ASSERT_EQ(array.GetSize(), static_cast<int>(input.size()));
            // The same mix applied to the refined corners puts the bad points at the same
            // positions as in the input, still with their original bits.
            const std::vector<cv::Point2f> expected = mixed(mix, refined, bad);
            const std::vector<cv::Point2f> out = toPoints(array);
            for (size_t i = 0; i < out.size(); ++i)
                EXPECT_TRUE(sameBits({out[i].x, out[i].y}, expected[i])) << "point " << i;
        }
    }
}

TEST(CornerSubPix, CoordinatesJustInsideIntAreRefinedAsOpenCVDoes)
{
    const CZamImg8u image = zamtest::toZam8u(zamtest::texture({160, 120}, 5));
    // 2147483520 is 2^31 - 128, the largest float below 2^31, since floats of that size are 128
    // apart. It is the closest a coordinate can come to the limit without being left unrefined.
    for (const float edge : {2147483520.0f, -2147483520.0f, 1e9f, -1e9f}) {
        std::vector<cv::Point2f> expected = {{edge, 10}, {10, edge}, {40.5f, 30.5f}};
        // Has to be copied before the next line, which overwrites `expected` with OpenCV's result.
        const CZamPointArray start = zamtest::toArray(expected);
        cv::cornerSubPix(pixelsOf(image), expected, kWindow, kZeroZone, kCriteria);
        CZamPointArray array(start);
        CornerSubPix(image, array);
        EXPECT_TRUE(sameBits(toPoints(array), expected)) << edge;
    }
}

TEST(CornerSubPix, OpenCVRejectionsReachTheCaller)
{
    // Only the width is too small: 14 is one short of the 15 that refinement needs, while 40 rows
    // are plenty.
    const CZamImg8u small = flat(14, 40);
    const CZamImg8u threeChannels(64, 48, 3);
    for (const CZamImg8u* image : {&small, &threeChannels}) {
        // Inside both pictures, so it is the picture and not the point that OpenCV refuses.
        Tmpl2DPoint<float> point{7, 7};
        EXPECT_THROW(CornerSubPix(*image, point), cv::Exception);
        ArrCounter counter;
        {
            // The inner block destroys the array before the counts are compared, so its own record
            // has to be among those freed.
            CZamPointArray points;
            points.SetSize(1);
            points.GetBuffer()[0] = point;
            EXPECT_THROW(CornerSubPix(*image, points), cv::Exception);
        }
        EXPECT_EQ(counter.allocs(), counter.frees());
    }
}

}  // namespace
