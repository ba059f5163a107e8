// OptFlowPyrLK: the same tracked points and status bytes as OpenCV on the same
// frames, pyramids kept in the caller's buffers and reused without changing a
// bit (derivatives too, and pyramids built ahead), and copy-on-write of the
// arrays and images it touches.
#include "Fixtures.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using zamtest::ArrCounter;
using zamtest::asMat;
using zamtest::capacityOf;
using zamtest::payloadOf;
using zamtest::refsOf;
using zamtest::toArray;
using zamtest::toPoints;
using zamtest::toZam8u;

namespace {

// OpenCV counts levels from 0, so 3 asks for up to four images: the frame itself, then a half, a
// quarter and an eighth of its size. OpenCV stops earlier when a level would be no larger than the
// window.
const int kLevel = 3;
// At each level the search for a point stops after 20 steps, or sooner once a step is shorter than
// 0.03 pixels. Results are compared bit for bit, so a change of either number here without the
// same change in the library would fail the comparisons with OpenCV.
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);

// The outcome of one tracking call. The vectors run parallel: status[i] tells whether points[i]
// was found, 1 for found and 0 for lost. Both openCV and track return it, so that expectIdentical
// can compare the two.
struct Tracked
{
    std::vector<cv::Point2f> points;
    std::vector<unsigned char> status;
};

// x and y of every point, as stored.
std::vector<std::uint32_t> bitsOf(const std::vector<cv::Point2f>& points)
{
    // Two 32-bit words per point. Comparing words is stricter than comparing floats: 0.0 and -0.0
    // count as different, and a NaN equals another NaN with the same bits.
    std::vector<std::uint32_t> bits(points.size() * 2);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!points.empty())
        std::memcpy(bits.data(), points.data(), bits.size() * sizeof(std::uint32_t));
    return bits;
}

// Count is separate from the array's own size so that a test can look at the tracked part alone,
// such as the first 4 bytes of a 10-byte array. It must not exceed GetSize(), because the bytes
// are read through a bare pointer with no check.
std::vector<unsigned char> bytesOf(const CZamStatusArray& status, int count)
{
    const char* data = status.GetData();
    return std::vector<unsigned char>(data, data + count);
}

// No tolerance is applied. The checks are EXPECT rather than ASSERT, so that a mismatch in the
// points still lets the status bytes be reported, together with the caller's SCOPED_TRACE text.
void expectIdentical(const Tracked& actual, const Tracked& expected)
{
    EXPECT_EQ(bitsOf(actual.points), bitsOf(expected.points));
    EXPECT_EQ(actual.status, expected.status);
}

// The Mat is a view, not a copy: tests fill buffers by calling cv::randu on it. A snapshot to
// compare with later therefore needs clone(), or it would change along with the image.
cv::Mat pixelsOf(const CZamImg8u& image)
{
    return asMat(image.iplImage());
}

// cv::calcOpticalFlowPyrLK with the library's settings, a window of w read as
// a (2w + 1)-pixel square.
Tracked openCV(const cv::Mat& prev, const cv::Mat& curr, const std::vector<cv::Point2f>& from,
               int window)
{
    std::vector<cv::Point2f> to;
    std::vector<unsigned char> status;
    // A window of 10 reaches 10 pixels either side of the centre pixel, so the side is 2 * 10 + 1
    // = 21.
    const int side = 2 * window + 1;
    // With flags 0 the search starts from the previous positions and `to` is pure output. The
    // error measure is not requested, since the library's result has nothing to compare it with.
    cv::calcOpticalFlowPyrLK(prev, curr, from, to, status, cv::noArray(), cv::Size(side, side),
                             kLevel, kCriteria, 0);
    return {to, status};
}

Tracked openCV(const CZamImg8u& prev, const CZamImg8u& curr,
               const std::vector<cv::Point2f>& from, int window)
{
    return openCV(pixelsOf(prev), pixelsOf(curr), from, window);
}

// Runs the library on fresh arrays, so that no state but the pyramid buffers passes from one call
// to the next. By default there are no buffers; otherwise `pyramids` must point to two images,
// element 0 for the previous frame and element 1 for the current one.
Tracked track(const CZamImg8u& prev, const CZamImg8u& curr, const std::vector<cv::Point2f>& from,
              int window, CZamImg8u* pyramids = nullptr, bool ready = false)
{
    CZamPointArray prevPoints = toArray(from);
    CZamPointArray currPoints;
    CZamStatusArray status;
    OptFlowPyrLK(prev, curr, prevPoints, currPoints, status, pyramids, window, ready);
    // This has to be EXPECT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(currPoints.GetSize(), prevPoints.GetSize());
    return {toPoints(currPoints), bytesOf(status, status.GetSize())};
}

// Corners are at least 5 pixels apart and at least 0.01 times as strong as the best one. `maximum`
// is an upper bound: a plain frame can give fewer or none, so a test that needs points must check
// or choose its scene accordingly.
std::vector<cv::Point2f> cornersOf(const CZamImg8u& frame, int maximum = 300)
{
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(pixelsOf(frame), corners, maximum, 0.01, 5);
    return corners;
}

// A pyramid buffer of exactly `bytes` bytes of pixels (a multiple of 4).
CZamImg8u bufferOf(long long bytes)
{
    // One row of one channel, so the row's width is the number of pixel bytes. The cast needs
    // `bytes` to fit in an int.
    return CZamImg8u(static_cast<int>(bytes), 1, 1);
}

// Two buffers with room for a frame's pyramid at this window.
struct Buffers
{
    // The sizes come from the region of interest, not from the whole picture, because the region
    // is what gets tracked.
    Buffers(const CZamImg8u& frame, int window)
        : images{optFlowPyramidBuffer(frame.roiWidth(), frame.roiHeight(), window),
                 optFlowPyramidBuffer(frame.roiWidth(), frame.roiHeight(), window)}
    {
    }
    // A call leaves the current frame's pyramid in element 1. In the next call that frame is the
    // previous one, whose pyramid is looked for in element 0, so the caller swaps between calls.
    void swap() { std::swap(images[0], images[1]); }
    CZamImg8u images[2];
};

// Frames in playing order. Tests track from frame i - 1 to frame i and some index frames[1]
// directly, so a sequence needs at least two frames.
struct Sequence
{
    std::string name;
    std::vector<CZamImg8u> frames;
};

// A procedural scene drifting by a known sub-pixel step per frame.
Sequence drifting(cv::Size size, int count)
{
    // The same 21 for each frame keeps the scene the same while the offsets grow: frame 5 lies 5 *
    // 0.6 = 3.0 pixels across and 5 * 0.35 = 1.75 pixels down from frame 0.
    Sequence out{"drifting texture", {}};
    for (int i = 0; i < count; ++i)
        out.frames.push_back(toZam8u(zamtest::texture(size, 21, 0.6 * i, 0.35 * i)));
    return out;
}

// Frame sequences: the drifting texture always, the same in a region of
// interest of larger frames, and the shared pair and video when present.
std::vector<Sequence> sequences()
{
    // This entry needs no picture files, so the loops over sequences() have something to run even
    // where the other files are absent.
    std::vector<Sequence> out{drifting({320, 240}, 6)};
    Sequence framed = drifting({200, 150}, 3);
    framed.name = "texture region";
    // The 120 x 100 region sits inside a 200 x 150 picture, with 30 pixels of picture to its left,
    // 50 to its right, 20 above and 30 below. Code that used the picture's size or origin in place
    // of the region's would give different points.
    for (CZamImg8u& frame : framed.frames)
        cvSetImageROI(frame.iplImage(), cvRect(30, 20, 120, 100));
    out.push_back(framed);
    const cv::Mat first = zamtest::loadGrey("basketball1.png");
    const cv::Mat second = zamtest::loadGrey("basketball2.png");
    // Both pictures are needed for a pair. When one is missing the sequence is left out and no
    // failure is reported.
    if (!first.empty() && !second.empty())
        out.push_back({"basketball", {toZam8u(first), toZam8u(second)}});
    Sequence tree{"tree", {}};
    for (int i = 0; i < 12; ++i) {
        // The names run from tree_00.png to tree_11.png. A frame that cannot be read is skipped,
        // and its neighbours then become consecutive frames.
        const cv::Mat frame = zamtest::loadGrey(cv::format("tree/tree_%02d.png", i));
        if (!frame.empty())
            tree.frames.push_back(toZam8u(frame));
    }
    // One frame alone gives nothing to track, so at least two must have loaded.
    if (tree.frames.size() > 1)
        out.push_back(tree);
    return out;
}

// --- Results ---------------------------------------------------------------

TEST(OptFlowPyrLK, TracksLikeOpenCVWithAWindowOfSideTwoWPlusOne)
{
    for (const Sequence& sequence : sequences()) {
        for (const int window : {2, 5, 10, 15}) {
            SCOPED_TRACE(sequence.name + ", window " + std::to_string(window));
            for (std::size_t i = 1; i < sequence.frames.size(); ++i) {
                const CZamImg8u& prev = sequence.frames[i - 1];
                const CZamImg8u& curr = sequence.frames[i];
                const std::vector<cv::Point2f> from = cornersOf(prev);
                const Tracked expected = openCV(prev, curr, from, window);
                // New buffers for each pair, so this test never meets a kept pyramid; reuse across
                // frames is covered by the tests with swapped buffers.
                Buffers buffers(prev, window);
                // Without buffers there is no kept pyramid to read, so the ready flag must make no
                // difference to the result.
                for (const bool ready : {false, true})
                    expectIdentical(track(prev, curr, from, window, nullptr, ready), expected);
                expectIdentical(track(prev, curr, from, window, buffers.images), expected);
            }
        }
    }
}

// How far the scene moves from the previous to the current frame, in pixels; this is also the
// displacement expected of each tracked point.
struct Shift
{
    double dx, dy;
};

TEST(OptFlowPyrLK, FollowsAKnownSubPixelShift)
{
    // Corners of the rendered scene are tracked to about a tenth of a pixel.
    const double kShiftError = 0.15;
    // The first two shifts move along one axis each, so exchanged axes would show. The last is the
    // longest, 8 pixels: the square root of 6.4 * 6.4 + 4.8 * 4.8.
    const Shift shifts[] = {{0.25, 0}, {0, -0.5}, {1.5, 0.75}, {-2.25, 3.5}, {6.4, -4.8}};
    const cv::Size size(320, 240);
    const CZamImg8u prev = toZam8u(zamtest::texture(size, 5));
    // Corners near the border are dropped. The window reaches 10 pixels and the longest move along
    // an axis is 6.4, so with a margin of 20 the patch stays at least 3.6 pixels inside the
    // full-size frame before and after the move, and missing picture cannot explain an error.
    const cv::Rect inside(20, 20, size.width - 40, size.height - 40);
    std::vector<cv::Point2f> from;
    for (const cv::Point2f& corner : cornersOf(prev))
        if (inside.contains(corner))
            from.push_back(corner);
    // With no points the loop below would check nothing and the test would pass without having
    // tracked.
    ASSERT_FALSE(from.empty());
    for (const Shift& shift : shifts) {
        SCOPED_TRACE(cv::format("shift (%g, %g)", shift.dx, shift.dy));
        const CZamImg8u curr = toZam8u(zamtest::texture(size, 5, shift.dx, shift.dy));
        CZamPointArray prevPoints = toArray(from);
        CZamPointArray currPoints;
        CZamStatusArray status;
        OptFlowPyrLK(prev, curr, prevPoints, currPoints, status, nullptr, 10, false);
        const std::vector<cv::Point2f> to = toPoints(currPoints);
        for (std::size_t i = 0; i < from.size(); ++i) {
            EXPECT_EQ(status.GetData()[i], 1) << "point " << i;
            EXPECT_NEAR(to[i].x - from[i].x, shift.dx, kShiftError) << "point " << i;
            EXPECT_NEAR(to[i].y - from[i].y, shift.dy, kShiftError) << "point " << i;
        }
        // The tolerance above ties the result to the known movement; this ties the same result to
        // OpenCV's bits. The first would catch both sides being wrong together, the second a small
        // difference that 0.15 lets through.
        const Tracked expected = openCV(prev, curr, from, 10);
        expectIdentical({to, bytesOf(status, status.GetSize())}, expected);
    }
}

// --- Pyramid buffers -------------------------------------------------------

TEST(OptFlowPyrLK, SwappedBuffersWithTheReadyFlagTrackLikeNoBuffers)
{
    const int window = 10;
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        Buffers buffers(sequence.frames[0], window);
        std::vector<cv::Point2f> from = cornersOf(sequence.frames[0]);
        for (std::size_t i = 1; i < sequence.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const CZamImg8u& prev = sequence.frames[i - 1];
            const CZamImg8u& curr = sequence.frames[i];
            const Tracked plain = track(prev, curr, from, window);
            // In the first round element 0 has not been filled yet, so the flag is raised from the
            // second round on, after the swap has put the previous frame's pyramid there.
            const Tracked reused = track(prev, curr, from, window, buffers.images, i > 1);
            expectIdentical(reused, plain);
            expectIdentical(plain, openCV(prev, curr, from, window));
            // The current frame's pyramid moves to element 0, where the next round reads it as the
            // previous frame's. Without the swap that round would track from the wrong frame.
            buffers.swap();
            // Tracked positions become the next starting points without a look at the status. Lost
            // points are carried along too, so later rounds also compare how both sides treat
            // points that have gone astray.
            from = plain.points;
        }
    }
}

// Scenes for reading a kept pyramid: two unrelated previous frames and the
// current one.
struct Trio
{
    CZamImg8u stored, prev, curr;
};

// `prev` and `curr` show one scene moved by (1.25, -0.75), while `stored` shows another. Tracking
// from a kept pyramid of `stored` thus gives other points than tracking from `prev`, and the
// result tells which of the two the library used.
Trio trio(cv::Size size)
{
    return {toZam8u(zamtest::texture(size, 31)), toZam8u(zamtest::texture(size, 32)),
            toZam8u(zamtest::texture(size, 32, 1.25, -0.75))};
}

// Leaves `frame`'s pyramid in element 0, as a tracker's swap does.
void keepPyramid(CZamImg8u* pyramids, const CZamImg8u& frame, int window)
{
    // One point is enough, but there must be one: a call with no previous points returns without
    // touching the buffers.
    CZamPointArray points = toArray({{10, 10}});
    CZamPointArray tracked;
    CZamStatusArray status;
    // The frame is tracked onto itself, so its pyramid lands in element 1 as the current frame's.
    // The swap below then brings it to element 0, where a call with the ready flag looks for the
    // previous frame.
    OptFlowPyrLK(frame, frame, points, tracked, status, pyramids, window, false);
    std::swap(pyramids[0], pyramids[1]);
}

TEST(OptFlowPyrLK, ReadyFlagReadsThePreviousPyramidFromItsBuffer)
{
    const int window = 10;
    const Trio scene = trio({160, 120});
    const std::vector<cv::Point2f> from = cornersOf(scene.prev);
    // A buffer of exactly the advertised size holds the pyramid.
    Buffers buffers(scene.prev, window);
    ASSERT_EQ(buffers.images[0].iplImage()->imageSize,
              optFlowPyramidBytes(160, 120, window));
    keepPyramid(buffers.images, scene.stored, window);
    // The call is given `prev`, but element 0 holds the pyramid of `stored`. The expected points
    // are those tracked from `stored`, which shows that with the flag the buffer counts and the
    // previous frame's own pixels do not.
    expectIdentical(track(scene.prev, scene.curr, from, window, buffers.images, true),
                    openCV(scene.stored, scene.curr, from, window));
    // Element 0 is filled with `stored` again, so the starting state is the same and the flag is
    // the one difference. Without it the kept pyramid must be replaced by that of `prev`.
    keepPyramid(buffers.images, scene.stored, window);
    expectIdentical(track(scene.prev, scene.curr, from, window, buffers.images, false),
                    openCV(scene.prev, scene.curr, from, window));
}

// A pyramid left in element 0 that the call under test must not use: made from a frame of
// storedSize with a window of storedWindow, while the call has 160 x 120 frames and a window of
// 10.
struct Unfitting
{
    const char* what;
    cv::Size storedSize;
    int storedWindow;  // 0: the buffer was never filled
};

TEST(OptFlowPyrLK, ReadyFlagRebuildsAPyramidThatDoesNotFitTheCall)
{
    const int window = 10;
    const Unfitting cases[] = {
        {"never filled", {160, 120}, 0},
        {"another frame size", {176, 128}, window},
        {"a narrower window", {160, 120}, 5},
        {"a wider window", {160, 120}, 12},
    };
    const Trio scene = trio({160, 120});
    const std::vector<cv::Point2f> from = cornersOf(scene.prev);
    const Tracked expected = openCV(scene.prev, scene.curr, from, window);
    for (const Unfitting& c : cases) {
        SCOPED_TRACE(c.what);
        // Sized for a larger frame and a wider window than any row uses, so that a pyramid is
        // turned down for not matching the call and not for lack of room.
        CZamImg8u buffers[2] = {optFlowPyramidBuffer(320, 240, 12),
                                optFlowPyramidBuffer(320, 240, 12)};
        // Random bytes stand in for a buffer that was never filled; in the first row they remain,
        // and must not be taken for a pyramid. The other rows overwrite them with a pyramid of a
        // different scene, so reading it would give other points than expected.
        cv::randu(pixelsOf(buffers[0]), 0, 256);
        if (c.storedWindow > 0)
            keepPyramid(buffers, toZam8u(zamtest::texture(c.storedSize, 31)), c.storedWindow);
        expectIdentical(track(scene.prev, scene.curr, from, window, buffers, true), expected);
    }
}

TEST(OptFlowPyrLK, TooSmallBuffersAreLeftUntouchedAndIgnored)
{
    const int window = 10;
    const cv::Size size(160, 120);
    const Trio scene = trio(size);
    const std::vector<cv::Point2f> from = cornersOf(scene.prev);
    const Tracked expected = openCV(scene.prev, scene.curr, from, window);
    // The old interface's (width + 8) x height / 3 bytes, and just short of
    // the advertised size.
    const cv::Size smallSizes[] = {
        {size.width + 8, size.height / 3},
        {static_cast<int>(optFlowPyramidBytes(size.width, size.height, window)) - 4, 1}};
    for (const cv::Size& small : smallSizes) {
        SCOPED_TRACE(cv::format("%d x %d", small.width, small.height));
        CZamImg8u buffers[2] = {CZamImg8u(small.width, small.height, 1),
                                CZamImg8u(small.width, small.height, 1)};
        // Random content makes a stray write visible, which a uniform fill could hide if the same
        // value were written.
        for (CZamImg8u& buffer : buffers)
            cv::randu(pixelsOf(buffer), 0, 256);
        const cv::Mat before[2] = {pixelsOf(buffers[0]).clone(), pixelsOf(buffers[1]).clone()};
        // With the flag raised the small buffer must not be read as a pyramid either; the tracked
        // points would show it.
        for (const bool ready : {false, true}) {
            expectIdentical(track(scene.prev, scene.curr, from, window, buffers, ready),
                            expected);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(cv::norm(pixelsOf(buffers[i]), before[i], cv::NORM_INF), 0)
                    << "element " << i;
        }
    }
}

TEST(OptFlowPyrLK, AWindowOpenCVRefusesLeavesTheBuffersUntouched)
{
    // A narrow frame: the padding of a negative window would leave less room
    // than the record needs.
    const Trio scene = trio({8, 200});
    CZamPointArray prevPoints = toArray({{4, 100}});
    // These give sides of 2 * 0 + 1 = 1 and 2 * -5 + 1 = -9. OpenCV demands a side above 2, so
    // both end in its exception, and by then nothing may have been written to the buffers.
    for (const int window : {0, -5}) {
        SCOPED_TRACE("window " + std::to_string(window));
        CZamImg8u buffers[2] = {bufferOf(16), bufferOf(16)};
        for (CZamImg8u& buffer : buffers)
            cv::randu(pixelsOf(buffer), 0, 256);
        const cv::Mat before[2] = {pixelsOf(buffers[0]).clone(), pixelsOf(buffers[1]).clone()};
        CZamPointArray currPoints;
        CZamStatusArray status;
        EXPECT_THROW(OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, buffers,
                                  window, false),
                     cv::Exception);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cv::norm(pixelsOf(buffers[i]), before[i], cv::NORM_INF), 0)
                << "element " << i;
    }
}

// --- Arrays and images -----------------------------------------------------

struct Pair
{
    // A small scene for the tests about arrays and sharing. They count on exactly 4 corners, as in
    // the expected sizes and the 4 passed to resultOf, so a change of texture or size must still
    // yield that many.
    CZamImg8u prev, curr;
    std::vector<cv::Point2f> from;
};

Pair pair()
{
    Pair out{toZam8u(zamtest::texture({160, 120}, 13)),
             toZam8u(zamtest::texture({160, 120}, 13, 0.75, 0.5)), {}};
    out.from = cornersOf(out.prev, 4);
    return out;
}

// The window is fixed at 10 here, so a test that compares with this overload must pass 10 to
// OptFlowPyrLK as well.
Tracked openCV(const Pair& scene)
{
    return openCV(scene.prev, scene.curr, scene.from, 10);
}

// Count limits the status bytes alone; the points are taken at the array's full size, so an output
// array that kept surplus points would fail the comparison.
Tracked resultOf(const CZamPointArray& points, const CZamStatusArray& status, int count)
{
    return {toPoints(points), bytesOf(status, count)};
}

TEST(OptFlowPyrLK, EmptyPreviousPointsTouchNothing)
{
    const Pair scene = pair();
    CZamPointArray prevPoints;
    CZamPointArray currPoints = toArray(scene.from);
    const CZamPointArray currKept(currPoints);
    CZamStatusArray status;
    status.SetSize(3);
    const CZamStatusArray statusKept(status);
    CZamImg8u pyramids[2] = {bufferOf(1024), bufferOf(1024)};
    // Sharing an image or array before the call makes a detach visible: the payload pointer would
    // change even if the contents came out the same.
    const CZamImg8u pyramidKept(pyramids[1]);
    // Set up after the preparations and right before the call, so that the zero expected below
    // speaks for OptFlowPyrLK and not for the lines above.
    ArrCounter counter;
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, pyramids, 10, true);
    EXPECT_EQ(counter.calls(), 0);
    EXPECT_EQ(prevPoints.GetSize(), 0);
    EXPECT_EQ(payloadOf(currPoints), payloadOf(currKept));
    EXPECT_EQ(currPoints.GetSize(), static_cast<int>(scene.from.size()));
    EXPECT_EQ(toPoints(currPoints), scene.from);
    EXPECT_EQ(payloadOf(status), payloadOf(statusKept));
    EXPECT_EQ(status.GetSize(), 3);
    EXPECT_EQ(payloadOf(pyramids[1]), payloadOf(pyramidKept));
    EXPECT_EQ(refsOf(pyramidKept), 2);
}

TEST(OptFlowPyrLK, CurrentPointsWithRoomButNoCountEndWithTheTrackedPoints)
{
    const Pair scene = pair();
    CZamPointArray prevPoints = toArray(scene.from);
    CZamPointArray currPoints;
    // Growing to 8 and shrinking to 0 leaves storage for 8 points with a count of 0. The 4 tracked
    // points fit, so the payload must stay the same and the capacity must still be 8 afterwards.
    currPoints.SetSize(8);
    currPoints.SetSize(0);
    const tZamArrayData* storage = payloadOf(currPoints);
    CZamStatusArray status;
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, nullptr, 10, false);
    EXPECT_EQ(payloadOf(currPoints), storage);
    EXPECT_EQ(capacityOf(currPoints), 8);
    expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
}

TEST(OptFlowPyrLK, StatusKeepsALongerCountAndItsOtherBytes)
{
    const Pair scene = pair();
    CZamPointArray prevPoints = toArray(scene.from);
    CZamPointArray currPoints;
    CZamStatusArray status;
    status.SetSize(10);
    // The value 7 is a marker: tracking writes 0 or 1, so a byte that still reads 7 was not
    // written.
    std::memset(status.GetBuffer(), 7, 10);
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, nullptr, 10, false);
    EXPECT_EQ(status.GetSize(), 10);
    expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
    // The 4 points fill the first 4 bytes and the 6 after them keep the marker. The leading ones
    // also require that all four corners were found.
    EXPECT_EQ(bytesOf(status, 10), (std::vector<unsigned char>{1, 1, 1, 1, 7, 7, 7, 7, 7, 7}));
}

TEST(OptFlowPyrLK, ShortOutputArraysAreGrownToThePointCount)
{
    const Pair scene = pair();
    // One size without elements and one that is too small for the 4 points; both must end at
    // exactly 4.
    for (const int before : {0, 2}) {
        SCOPED_TRACE("outputs of " + std::to_string(before));
        CZamPointArray prevPoints = toArray(scene.from);
        CZamPointArray currPoints;
        currPoints.SetSize(before);
        CZamStatusArray status;
        status.SetSize(before);
        OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, nullptr, 10, false);
        EXPECT_EQ(currPoints.GetSize(), 4);
        EXPECT_EQ(status.GetSize(), 4);
        expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
    }
}

TEST(OptFlowPyrLK, SharedPointArraysAreDetachedAndTheirSharersKept)
{
    const Pair scene = pair();
    CZamPointArray prevPoints = toArray(scene.from);
    const CZamPointArray prevKept(prevPoints);
    CZamPointArray currPoints = toArray({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    const CZamPointArray currKept(currPoints);
    CZamStatusArray status;
    status.SetSize(4);
    std::memset(status.GetBuffer(), 7, 4);
    const CZamStatusArray statusKept(status);
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, nullptr, 10, false);
    // Both pairs have the same type, so one braced list can hold them. The status array is of
    // another type and is checked separately below.
    for (const auto& [array, kept] : {std::pair(&prevPoints, &prevKept),
                                      std::pair(&currPoints, &currKept)}) {
        // The previous points are detached as well, although their values do not change. After the
        // detach each side holds its own payload with a count of 1.
        EXPECT_NE(payloadOf(*array), payloadOf(*kept));
        EXPECT_EQ(refsOf(*array), 1);
        EXPECT_EQ(refsOf(*kept), 1);
    }
    EXPECT_NE(payloadOf(status), payloadOf(statusKept));
    EXPECT_EQ(toPoints(prevPoints), scene.from);
    EXPECT_EQ(toPoints(prevKept), scene.from);
    EXPECT_EQ(toPoints(currKept), (std::vector<cv::Point2f>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_EQ(bytesOf(statusKept, 4), (std::vector<unsigned char>{7, 7, 7, 7}));
    expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
}

TEST(OptFlowPyrLK, PointsSharingOnePayloadTrackFromTheDetachedPreviousCopy)
{
    const Pair scene = pair();
    CZamPointArray prevPoints = toArray(scene.from);
    // Both arrays now use one payload. Writing the results into it while it still served as the
    // input would destroy the starting points.
    CZamPointArray currPoints(prevPoints);
    const tZamArrayData* shared = payloadOf(prevPoints);
    CZamStatusArray status;
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, nullptr, 10, false);
    // The order of detaching shows here. The previous array goes first and takes a copy, which
    // leaves the current array as sole owner of the original payload, so it needs no copy of its
    // own. The other order would exchange the two outcomes.
    EXPECT_NE(payloadOf(prevPoints), shared);
    EXPECT_EQ(payloadOf(currPoints), shared);
    EXPECT_EQ(toPoints(prevPoints), scene.from);
    expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
}

TEST(OptFlowPyrLK, OneArrayAsPreviousAndCurrentPointsTracksFromACopy)
{
    const Pair scene = pair();
    CZamPointArray points = toArray(scene.from);
    CZamStatusArray status;
    // Input and output are one object, so detaching cannot separate them. The starting points have
    // to be copied before the results are stored over them.
    OptFlowPyrLK(scene.prev, scene.curr, points, points, status, nullptr, 10, false);
    expectIdentical(resultOf(points, status, 4), openCV(scene));
}

TEST(OptFlowPyrLK, SharedPyramidImagesAreDetachedElementOneFirst)
{
    const Pair scene = pair();
    CZamImg8u pyramids[2] = {optFlowPyramidBuffer(160, 120, 10),
                             optFlowPyramidBuffer(160, 120, 10)};
    // Both elements now share one payload, though each frame needs a pyramid of its own. Element 1
    // is detached first and gets the copy; element 0 is then the sole owner and keeps the
    // original, as the checks below require.
    pyramids[1] = pyramids[0];
    const tZamImgData* shared = payloadOf(pyramids[0]);
    CZamPointArray prevPoints = toArray(scene.from);
    CZamPointArray currPoints;
    CZamStatusArray status;
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, pyramids, 10, false);
    EXPECT_EQ(payloadOf(pyramids[0]), shared);
    EXPECT_NE(payloadOf(pyramids[1]), shared);
    EXPECT_EQ(refsOf(pyramids[0]), 1);
    EXPECT_EQ(refsOf(pyramids[1]), 1);
    expectIdentical(resultOf(currPoints, status, 4), openCV(scene));
}

TEST(OptFlowPyrLK, ImagesSharingAPyramidBufferKeepTheirPixels)
{
    const Pair scene = pair();
    CZamImg8u pyramids[2] = {optFlowPyramidBuffer(160, 120, 10),
                             optFlowPyramidBuffer(160, 120, 10)};
    for (CZamImg8u& buffer : pyramids)
        cv::randu(pixelsOf(buffer), 0, 256);
    // Taken after the random fill, so each sharer holds those bytes; a pyramid written without
    // detaching would overwrite them.
    const CZamImg8u kept[2] = {pyramids[0], pyramids[1]};
    const cv::Mat before[2] = {pixelsOf(kept[0]).clone(), pixelsOf(kept[1]).clone()};
    CZamPointArray prevPoints = toArray(scene.from);
    CZamPointArray currPoints;
    CZamStatusArray status;
    OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, pyramids, 10, false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(payloadOf(pyramids[i]), payloadOf(kept[i])) << "element " << i;
        EXPECT_EQ(refsOf(kept[i]), 1) << "element " << i;
        EXPECT_EQ(cv::norm(pixelsOf(kept[i]), before[i], cv::NORM_INF), 0) << "element " << i;
    }
}

TEST(OptFlowPyrLK, FramesAreNeverDetached)
{
    const Pair scene = pair();
    const CZamImg8u prevCopy(scene.prev);
    const CZamImg8u currCopy(scene.curr);
    CZamImg8u pyramids[2] = {optFlowPyramidBuffer(160, 120, 10),
                             optFlowPyramidBuffer(160, 120, 10)};
    // The buffers carry over from the first round to the second, so both ways are covered:
    // building the pyramids from the frames, and finding them kept.
    for (const bool ready : {false, true}) {
        CZamPointArray prevPoints = toArray(scene.from);
        CZamPointArray currPoints;
        CZamStatusArray status;
        OptFlowPyrLK(scene.prev, scene.curr, prevPoints, currPoints, status, pyramids, 10,
                     ready);
        EXPECT_EQ(payloadOf(scene.prev), payloadOf(prevCopy));
        EXPECT_EQ(payloadOf(scene.curr), payloadOf(currCopy));
        // The two holders are the scene's image and the copy made above; any other count would
        // mean a detach or a reference that was not given back.
        EXPECT_EQ(refsOf(prevCopy), 2);
        EXPECT_EQ(refsOf(currCopy), 2);
    }
}

// --- Hostile arguments -----------------------------------------------------

// Everything a call could write, to show afterwards that nothing was.
struct Arguments
{
    // Each Kept member is copied from its partner and so shares its payload. Members are built in
    // the order of their declaration, whatever the order written here, so every partner must stay
    // declared before its copy.
    explicit Arguments(const std::vector<cv::Point2f>& from)
        : prevPoints(toArray(from)), prevKept(prevPoints), currPoints(toArray({{1, 2}})),
          currKept(currPoints), pyramids{optFlowPyramidBuffer(160, 120, 10),
                                         optFlowPyramidBuffer(160, 120, 10)},
          pyramidKept(pyramids[1])
    {
        status.SetSize(2);
        std::memset(status.GetBuffer(), 7, 2);
        // Status is shared after it has been filled, so both hold the marker 7 in one payload.
        statusKept = status;
        // The fill goes through pixelsOf, which does not detach: element 1 and pyramidKept still
        // share one payload afterwards, as expectUntouched checks.
        for (CZamImg8u& buffer : pyramids)
            cv::randu(pixelsOf(buffer), 0, 256);
        pixelsKept[0] = pixelsOf(pyramids[0]).clone();
        pixelsKept[1] = pixelsOf(pyramids[1]).clone();
    }

    void expectUntouched(const std::vector<cv::Point2f>& from) const
    {
        // An unchanged payload is a stronger sign than unchanged values: these arrays are shared,
        // so even preparing to write would have replaced it.
        EXPECT_EQ(payloadOf(prevPoints), payloadOf(prevKept));
        EXPECT_EQ(toPoints(prevPoints), from);
        EXPECT_EQ(payloadOf(currPoints), payloadOf(currKept));
        EXPECT_EQ(currPoints.GetSize(), 1);
        EXPECT_EQ(payloadOf(status), payloadOf(statusKept));
        EXPECT_EQ(bytesOf(status, 2), (std::vector<unsigned char>{7, 7}));
        EXPECT_EQ(payloadOf(pyramids[1]), payloadOf(pyramidKept));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cv::norm(pixelsOf(pyramids[i]), pixelsKept[i], cv::NORM_INF), 0)
                << "element " << i;
    }

    CZamPointArray prevPoints, prevKept, currPoints, currKept;
    CZamStatusArray status, statusKept;
    CZamImg8u pyramids[2];
    CZamImg8u pyramidKept;
    cv::Mat pixelsKept[2];
};

struct Refused
{
    const char* what;
    cv::Rect prevRegion, currRegion;  // inside 160 x 120 frames
    // The first window refused for its patch buffer is 13377: 26755 * 26755 * 3 = 2147490075,
    // above the int limit of 2147483647. One less gives a side of 26753 and 2147169027, which
    // still fits.
    int window;
    const char* named;                // in the message
};

// Empty regions make OpenCV's border code loop for ever; their rows pair them
// with a window OpenCV refuses at once, so that a call that reached OpenCV
// would fail at once instead of never returning. Windows from 13377 on
// overflow a point's patch buffer in OpenCV's int arithmetic (a side of
// 26755, times itself, times 3); from 2^29 on, and INT_MIN, the side or a
// padded level overflows too.
const Refused kRefused[] = {
    {"empty previous region", {0, 0, 0, 0}, {0, 0, 160, 120}, 0, "0 x 0 and 160 x 120"},
    {"empty current region", {0, 0, 160, 120}, {10, 10, 0, 0}, 0, "160 x 120 and 0 x 0"},
    {"region without width", {5, 5, 0, 50}, {0, 0, 160, 120}, 0, "0 x 50"},
    {"region without height", {0, 0, 160, 120}, {5, 5, 50, 0}, 0, "50 x 0"},
    {"window 13377", {0, 0, 160, 120}, {0, 0, 160, 120}, 13377, "13377"},
    {"window 2^20", {0, 0, 160, 120}, {0, 0, 160, 120}, 1 << 20, "1048576"},
    {"window 2^29", {0, 0, 160, 120}, {0, 0, 160, 120}, 1 << 29, "536870912"},
    {"window 2^30 - 1", {0, 0, 160, 120}, {0, 0, 160, 120}, (1 << 30) - 1, "1073741823"},
    {"window INT_MAX", {0, 0, 160, 120}, {0, 0, 160, 120}, INT_MAX, "2147483647"},
    {"window INT_MIN", {0, 0, 160, 120}, {0, 0, 160, 120}, INT_MIN, "-2147483648"},
};

TEST(OptFlowPyrLK, HostileFramesAndWindowsAreRefusedNamingThemWithNothingWritten)
{
    const Pair scene = pair();
    for (const Refused& c : kRefused) {
        for (const bool ready : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ready ? ", ready" : ""));
            // Regions are set on copies, so that the scene's own frames keep their full area for
            // the rows that follow.
            CZamImg8u prev(scene.prev);
            CZamImg8u curr(scene.curr);
            cvSetImageROI(prev.writableIplImage(), cvRect(c.prevRegion.x, c.prevRegion.y,
                                                          c.prevRegion.width,
                                                          c.prevRegion.height));
            cvSetImageROI(curr.writableIplImage(), cvRect(c.currRegion.x, c.currRegion.y,
                                                          c.currRegion.width,
                                                          c.currRegion.height));
            // New for each run, so that a write in one row cannot show up as a failure in another.
            Arguments args(scene.from);
            // A try block instead of EXPECT_THROW, because the message is examined too. An
            // exception from OpenCV is not an std::invalid_argument, so it passes this handler and
            // GoogleTest fails the test.
            try {
                OptFlowPyrLK(prev, curr, args.prevPoints, args.currPoints, args.status,
                             args.pyramids, c.window, ready);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& error) {
                const std::string message = error.what();
                // The message has to name both the function and the refused value, so that the
                // caller can tell which argument was at fault.
                EXPECT_NE(message.find("OptFlowPyrLK"), std::string::npos) << message;
                EXPECT_NE(message.find(c.named), std::string::npos) << message;
            }
            args.expectUntouched(scene.from);
        }
    }
}

// Frames inside larger pictures, so that each frame's pixels have room for
// the other's pyramid, and OpenCV's results on their pixels.
struct FramedPair
{
    // `before` is cloned from `frames`, so `frames` must stay declared first. The corners are
    // found in the body, once the frames exist.
    FramedPair()
        : frames{framed(zamtest::texture({400, 300}, 13)),
                 framed(zamtest::texture({400, 300}, 13, 0.75, 0.5))},
          before{pixelsOf(frames[0]).clone(), pixelsOf(frames[1]).clone()}
    {
        from = cornersOf(frames[0], 20);
    }
    static CZamImg8u framed(const cv::Mat& picture)
    {
        CZamImg8u frame = toZam8u(picture);
        // The region is 160 x 120 at (30, 20), but the payload keeps the pixels of the whole 400 x
        // 300 picture. That gives the tests a frame whose own storage is large enough to pass for
        // a pyramid buffer.
        cvSetImageROI(frame.writableIplImage(), cvRect(30, 20, 160, 120));
        return frame;
    }
    void expectFramesKept() const
    {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cv::norm(pixelsOf(frames[i]), before[i], cv::NORM_INF), 0) << "frame " << i;
    }
    CZamImg8u frames[2];
    cv::Mat before[2];
    std::vector<cv::Point2f> from;
};

struct FramesAsBuffers
{
    const char* what;
    int prev, curr;  // which frame is tracked from and into
    bool sharers;    // buffers sharing the frames' payloads, rather than the frames
};

TEST(OptFlowPyrLK, BuffersThatAreTheFramesAreNotWrittenAndTrackingIsUnchanged)
{
    const int window = 10;
    // If the picture were smaller than a pyramid, the buffers would be ignored for their size and
    // the test would say nothing about overlap with the frames. Here 400 * 300 = 120000 bytes are
    // on offer.
    ASSERT_GE(400 * 300, optFlowPyramidBytes(160, 120, window));
    const FramesAsBuffers cases[] = {
        {"the frames themselves", 0, 1, false},
        {"the frames swapped", 1, 0, false},
        {"images sharing the frames' payloads", 0, 1, true},
    };
    for (const FramesAsBuffers& c : cases) {
        for (const bool ready : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ready ? ", ready" : ""));
            FramedPair scene;
            const CZamImg8u& prev = scene.frames[c.prev];
            const CZamImg8u& curr = scene.frames[c.curr];
            std::vector<CZamImg8u> sharers;
            // The copies are separate image objects over the frames' payloads, so comparing the
            // addresses of the images would not reveal the overlap; the payloads have to be
            // compared.
            if (c.sharers)
                sharers = {scene.frames[0], scene.frames[1]};
            // Computed before the library runs, so the reference would stay right even if the call
            // wrote over the frames.
            const Tracked expected = openCV(prev, curr, scene.from, window);
            expectIdentical(track(prev, curr, scene.from, window,
                                  c.sharers ? sharers.data() : scene.frames, ready),
                            expected);
            scene.expectFramesKept();
        }
    }
}

// --- Derivatives and pyramids built ahead -------------------------------

// Two buffers with room for each level's derivatives, or only one of them.
struct DerivativeBuffers
{
    // `first` and `second` choose whether that buffer also has room for derivatives. With one of
    // them false, a call meets one pyramid with derivatives and one without.
    DerivativeBuffers(const CZamImg8u& frame, int window, bool first = true, bool second = true)
        : images{optFlowPyramidBuffer(frame.roiWidth(), frame.roiHeight(), window, first),
                 optFlowPyramidBuffer(frame.roiWidth(), frame.roiHeight(), window, second)}
    {
    }
    void swap() { std::swap(images[0], images[1]); }
    std::vector<cv::Mat> copies() const
    {
        return {pixelsOf(images[0]).clone(), pixelsOf(images[1]).clone()};
    }
    // Snapshots are matched to the buffers by position, so after a swap the caller must hand them
    // over in exchanged order.
    void expectUnchangedSince(const std::vector<cv::Mat>& before) const
    {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cv::norm(pixelsOf(images[i]), before[i], cv::NORM_INF), 0)
                << "element " << i << " was written";
    }
    CZamImg8u images[2];
};

struct Kept
{
    const char* what;
    bool first, second;  // which buffer keeps derivatives
};

// A tracker's round trip on every pair: forward with the previous frame's
// pyramid ready, then back from the current frame into the previous one with
// the buffers swapped. Both calls give OpenCV's points and status bytes, and
// the backward one reads both pyramids, writing neither buffer.
TEST(OptFlowPyrLK, RoundTripsOverKeptDerivativesTrackLikeOpenCVAndBuildNothingBack)
{
    const Kept kinds[] = {
        {"derivatives in both", true, true},
        {"derivatives in the first", true, false},
        {"derivatives in the second", false, true},
    };
    for (const Sequence& sequence : sequences()) {
        for (const int window : {2, 10, 15}) {
            for (const Kept& kind : kinds) {
                SCOPED_TRACE(sequence.name + ", window " + std::to_string(window) + ", " +
                             kind.what);
                // Made once per sequence, so that pyramids pass from pair to pair as they would in
                // a running tracker.
                DerivativeBuffers buffers(sequence.frames[0], window, kind.first, kind.second);
                std::vector<cv::Point2f> from = cornersOf(sequence.frames[0]);
                for (std::size_t i = 1; i < sequence.frames.size(); ++i) {
                    SCOPED_TRACE("frame " + std::to_string(i));
                    const CZamImg8u& prev = sequence.frames[i - 1];
                    const CZamImg8u& curr = sequence.frames[i];
                    const Tracked forward = track(prev, curr, from, window, buffers.images, i > 1);
                    expectIdentical(forward, openCV(prev, curr, from, window));
                    // One swap serves two calls. The backward call finds the current frame in
                    // element 0 and the previous one in element 1. The next round then finds its
                    // previous frame already in element 0 and replaces the older one in element 1.
                    buffers.swap();
                    const std::vector<cv::Mat> before = buffers.copies();
                    expectIdentical(track(curr, prev, forward.points, window, buffers.images, true),
                                    openCV(curr, prev, forward.points, window));
                    buffers.expectUnchangedSince(before);
                    from = forward.points;
                }
            }
        }
    }
}

// The current frame's buffer already holding a pyramid: read when it is that
// frame's, rebuilt when it is another frame's, however little they differ.
TEST(OptFlowPyrLK, CurrentBufferIsReadOnlyWhenItHoldsThatFramesPixels)
{
    const int window = 10;
    const Trio scene = trio({160, 120});
    const std::vector<cv::Point2f> from = cornersOf(scene.prev);
    cv::Mat nearly = pixelsOf(scene.curr).clone();
    // Flips the lowest bit of the bottom right pixel, the smallest difference at the last place a
    // row-by-row comparison reaches. Checking a sample of the pixels or stopping early would miss
    // it.
    nearly.at<unsigned char>(119, 159) ^= 1;
    const struct
    {
        const char* what;
        CZamImg8u stored;
        bool read;
    } cases[] = {
        {"the same frame", scene.curr, true},
        {"a copy of its pixels", toZam8u(pixelsOf(scene.curr).clone()), true},
        {"another frame", scene.stored, false},
        {"one pixel apart", toZam8u(nearly), false},
    };
    const Tracked expected = openCV(scene.prev, scene.curr, from, window);
    for (const auto& c : cases) {
        for (const bool derivatives : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (derivatives ? ", derivatives" : ""));
            DerivativeBuffers buffers(scene.prev, window, derivatives, derivatives);
            BuildOptFlowPyramid(c.stored, buffers.images[1], window);
            const std::vector<cv::Mat> before = buffers.copies();
            expectIdentical(track(scene.prev, scene.curr, from, window, buffers.images, false),
                            expected);
            // An untouched buffer means that the pyramid was read; a rebuilt one differs. Both
            // sides are bools, so an unwanted rebuild fails as well as an unwanted read. Element 0
            // is left out because the call builds the previous frame's pyramid there.
            EXPECT_EQ(cv::norm(pixelsOf(buffers.images[1]), before[1], cv::NORM_INF) == 0,
                      c.read);
        }
    }
}

// A pyramid built ahead, handed as either frame, is OpenCV's.
TEST(BuildOptFlowPyramid, PyramidsBuiltAheadTrackLikeOpenCVInEitherPlace)
{
    for (const Sequence& sequence : sequences()) {
        for (const int window : {2, 10}) {
            SCOPED_TRACE(sequence.name + ", window " + std::to_string(window));
            const CZamImg8u& prev = sequence.frames[0];
            const CZamImg8u& curr = sequence.frames[1];
            const std::vector<cv::Point2f> from = cornersOf(prev);
            DerivativeBuffers buffers(prev, window);
            BuildOptFlowPyramid(prev, buffers.images[0], window);
            BuildOptFlowPyramid(curr, buffers.images[1], window);
            const std::vector<cv::Mat> before = buffers.copies();
            expectIdentical(track(prev, curr, from, window, buffers.images, true),
                            openCV(prev, curr, from, window));
            buffers.expectUnchangedSince(before);
            buffers.swap();
            // The swap puts the later frame's pyramid in element 0, matching the exchanged frames.
            // The flag is down this time, yet whether that pyramid is read or built again from the
            // same frame, its bytes must come out the same.
            expectIdentical(track(curr, prev, from, window, buffers.images, false),
                            openCV(curr, prev, from, window));
            buffers.expectUnchangedSince({before[1], before[0]});
        }
    }
}

// Two outcomes are told apart. Empty regions and windows whose sizes overflow are refused with
// std::invalid_argument, while a window of 0 or below, or a buffer that is too small, is accepted
// without a write. OptFlowPyrLK differs here: it lets OpenCV's exception through for such windows.
TEST(BuildOptFlowPyramid, FramesAndBuffersWithoutAPyramidAreRefusedOrLeftAsTheyAre)
{
    const cv::Mat picture = zamtest::texture({160, 120}, 13);
    const struct
    {
        const char* what;
        cv::Rect region;  // of the 160 x 120 frame
        int window;
        long long bufferBytes;  // 0: with derivatives at the window
        const char* refusal;    // in the message; null: accepted, nothing written
    } cases[] = {
        {"empty region", {0, 0, 0, 0}, 10, 0, "0 x 0"},
        {"region without height", {5, 5, 50, 0}, 10, 0, "50 x 0"},
        {"window INT_MAX", {0, 0, 160, 120}, INT_MAX, 0, "2147483647"},
        {"window INT_MIN", {0, 0, 160, 120}, INT_MIN, 0, "-2147483648"},
        {"window 13377", {0, 0, 160, 120}, 13377, 0, "13377"},
        {"window 0", {0, 0, 160, 120}, 0, 4096, nullptr},
        {"negative window", {0, 0, 160, 120}, -3, 4096, nullptr},
        {"buffer one short of the pyramid", {0, 0, 160, 120}, 10,
         optFlowPyramidBytes(160, 120, 10) - 4, nullptr},
        {"four-byte buffer", {0, 0, 160, 120}, 10, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CZamImg8u frame = toZam8u(picture);
        cvSetImageROI(frame.writableIplImage(),
                      cvRect(c.region.x, c.region.y, c.region.width, c.region.height));
        // The default buffer is sized for a window of 10, not for the row's own window, since a
        // window such as INT_MAX has no usable buffer size.
        CZamImg8u buffer = c.bufferBytes ? bufferOf(c.bufferBytes)
                                         : optFlowPyramidBuffer(160, 120, 10, true);
        cv::randu(pixelsOf(buffer), 0, 256);
        const cv::Mat before = pixelsOf(buffer).clone();
        try {
            BuildOptFlowPyramid(frame, buffer, c.window);
            // Reached when the call returns normally, which is right just for the rows without a
            // refusal text.
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
        } catch (const std::invalid_argument& error) {
            // ASSERT, because the text goes to find() next and a null pointer there is undefined
            // behaviour.
            ASSERT_NE(c.refusal, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("BuildOptFlowPyramid"), std::string::npos);
        }
        // Checked after either outcome: neither a refusal nor a quiet return may change the
        // buffer.
        EXPECT_EQ(cv::norm(pixelsOf(buffer), before, cv::NORM_INF), 0);
    }
}

TEST(BuildOptFlowPyramid, ColourFramesAndBuffersOverTheFrameAreNotWritten)
{
    const int window = 10;
    // A colour frame: OpenCV keeps no grey pyramid for it.
    CZamImg8u colour(160, 120, 3);
    cv::randu(pixelsOf(colour), 0, 256);
    // Large enough for a grey 160 x 120 frame with derivatives, so that the colour is the reason
    // nothing is written, not the size.
    CZamImg8u buffer = optFlowPyramidBuffer(160, 120, window, true);
    cv::randu(pixelsOf(buffer), 0, 256);
    const cv::Mat before = pixelsOf(buffer).clone();
    BuildOptFlowPyramid(colour, buffer, window);
    EXPECT_EQ(cv::norm(pixelsOf(buffer), before, cv::NORM_INF), 0);
    // The frame's own pixels, or an image sharing them, as the buffer.
    FramedPair scene;
    // Here frame and buffer are one object; the sharer below is a second object over the same
    // payload. In both cases building a pyramid in place would destroy the picture it is made
    // from.
    BuildOptFlowPyramid(scene.frames[0], scene.frames[0], window);
    CZamImg8u sharer(scene.frames[1]);
    BuildOptFlowPyramid(scene.frames[1], sharer, window);
    scene.expectFramesKept();
}

TEST(BuildOptFlowPyramid, SharedBufferIsDetachedAndItsSharerKeepsItsPixels)
{
    const Pair scene = pair();
    CZamImg8u buffer = optFlowPyramidBuffer(160, 120, 10, true);
    cv::randu(pixelsOf(buffer), 0, 256);
    const CZamImg8u kept(buffer);
    const cv::Mat before = pixelsOf(kept).clone();
    BuildOptFlowPyramid(scene.curr, buffer, 10);
    // The build must go into a private copy, leaving `kept` as the sole holder of the old payload
    // and its random bytes.
    EXPECT_NE(payloadOf(buffer), payloadOf(kept));
    EXPECT_EQ(refsOf(kept), 1);
    EXPECT_EQ(cv::norm(pixelsOf(kept), before, cv::NORM_INF), 0);
}

// Calls that find both pyramids kept write nothing, so that threads can track
// slices of one frame's points over the same buffers at once (ThreadSanitizer
// sees any write) and together give OpenCV's result for all the points.
TEST(OptFlowPyrLK, SlicesOfThePointsTrackedAtOnceOverKeptPyramidsGiveOpenCVsResult)
{
    const int window = 10;
    const Sequence sequence = drifting({320, 240}, 2);
    const CZamImg8u& prev = sequence.frames[0];
    const CZamImg8u& curr = sequence.frames[1];
    const std::vector<cv::Point2f> from = cornersOf(prev);
    const Tracked expected = openCV(prev, curr, from, window);
    DerivativeBuffers buffers(prev, window);
    // Both pyramids are built before any thread starts. Otherwise the first calls would each find
    // something to build and write to the same buffers at the same time.
    BuildOptFlowPyramid(prev, buffers.images[0], window);
    BuildOptFlowPyramid(curr, buffers.images[1], window);
    const int slices = 4;
    // Sized in advance, so that each thread assigns its own element and the vector never moves; no
    // lock is needed.
    std::vector<Tracked> parts(slices);
    std::vector<std::thread> threads;
    // The slice number is captured by value, because the loop goes on changing its variable while
    // the threads run. The rest is captured by reference and outlives them thanks to the joins
    // below.
    for (int slice = 0; slice < slices; ++slice)
        threads.emplace_back([&, slice] {
            // One slice ends where the next begins, also when the count does not divide evenly: 10
            // points would be cut at 0, 2, 5, 7 and 10.
            const std::size_t begin = from.size() * slice / slices;
            const std::size_t end = from.size() * (slice + 1) / slices;
            // Each thread has point and status arrays of its own, since these are written by the
            // call; the frames and pyramid buffers are what the threads share.
            CZamPointArray prevPoints = toArray({from.begin() + begin, from.begin() + end});
            CZamPointArray currPoints;
            CZamStatusArray status;
            OptFlowPyrLK(prev, curr, prevPoints, currPoints, status, buffers.images, window, true);
            parts[slice] = {toPoints(currPoints), bytesOf(status, status.GetSize())};
        });
    // The parts may be read only after every thread has finished writing them.
    for (std::thread& thread : threads)
        thread.join();
    Tracked joined;
    // Joined in slice order, which is the order of `from`, so the result lines up with the single
    // OpenCV call whatever order the threads finished in.
    for (const Tracked& part : parts) {
        joined.points.insert(joined.points.end(), part.points.begin(), part.points.end());
        joined.status.insert(joined.status.end(), part.status.begin(), part.status.end());
    }
    expectIdentical(joined, expected);
}

}  // namespace
