// The tracker over scenes of known motion: detection and its ids, points
// followed by a known shift, the forward-backward check, points that leave
// the frame, and re-detection when too few are held or when it is due.
#include "track/Tracker.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zamcv {
namespace {

const cv::Size frameSize(320, 240);

// Bright squares on black, blurred a little so that every corner has a
// gradient to track, at `left` pixels from the left edge, every 40 pixels;
// shifted by (dx, dy), sub-pixel shifts interpolated.
CZamImg8u scene(double dx, double dy, int left = 20, int right = 320)
{
    cv::Mat squares(frameSize, CV_8UC1, cv::Scalar(0));
    for (int y = 20; y + 20 <= frameSize.height; y += 40)
        for (int x = left; x + 20 <= right; x += 40)
            cv::rectangle(squares, cv::Rect(x, y, 20, 20), cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(squares, squares, cv::Size(5, 5), 1.2);
    const cv::Matx23d shift(1, 0, dx, 0, 1, dy);
    cv::Mat shifted;
    cv::warpAffine(squares, shifted, shift, frameSize, cv::INTER_LINEAR);
    CZamImg8u image(frameSize.width, frameSize.height, 1);
    shifted.copyTo(cv::cvarrToMat(image.writableIplImage()));
    return image;
}

TrackSettings settings()
{
    TrackSettings tracker;
    tracker.maxCorners = 500;
    tracker.quality = 0.05;
    tracker.minDistance = 8;
    tracker.window = 10;
    tracker.refine = false;
    tracker.fbCheckPx = 1;
    tracker.minPoints = 0;
    tracker.detectEvery = 0;
    return tracker;
}

int count(const FrameResult& result, PointState state)
{
    return countOf(result.points, state);
}

TEST(Tracker, FirstFrameFindsCornersWithIdsInOrderFromZero)
{
    Tracker tracker(settings(), frameSize.width, frameSize.height);
    const FrameResult first = tracker.start(scene(0, 0));
    ASSERT_GT(first.points.size(), 20u);
    EXPECT_TRUE(first.detectionRan);
    EXPECT_EQ(first.survivors, static_cast<int>(first.points.size()));
    for (std::size_t i = 0; i < first.points.size(); ++i) {
        const PointRecord& point = first.points[i];
        EXPECT_EQ(point.id, static_cast<TrackId>(i));
        EXPECT_EQ(point.state, PointState::found);
        EXPECT_EQ(point.from.x, point.at.x);
        EXPECT_EQ(point.from.y, point.at.y);
        EXPECT_TRUE(std::isnan(point.fbError));
    }
}

TEST(Tracker, FollowsAKnownShiftAndMeasuresEachRoundTrip)
{
    struct Case
    {
        double fbCheckPx;
        bool measured;
    };
    for (const Case& check : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(check.fbCheckPx);
        TrackSettings tracking = settings();
        tracking.fbCheckPx = check.fbCheckPx;
        Tracker tracker(tracking, frameSize.width, frameSize.height);
        const CZamImg8u before = scene(0, 0);
        const CZamImg8u after = scene(2.5, 1.25);
        const std::size_t found = tracker.start(before).points.size();
        const FrameResult next = tracker.follow(before, after);
        ASSERT_EQ(next.points.size(), found);
        EXPECT_EQ(count(next, PointState::tracked), static_cast<int>(found));
        EXPECT_FALSE(next.detectionRan);
        EXPECT_EQ(next.survivors, static_cast<int>(found));
        for (const PointRecord& point : next.points) {
            EXPECT_NEAR(point.at.x - point.from.x, 2.5, 0.1) << point.id;
            EXPECT_NEAR(point.at.y - point.from.y, 1.25, 0.1) << point.id;
            EXPECT_EQ(std::isnan(point.fbError), !check.measured) << point.id;
            if (check.measured) {
                EXPECT_LE(point.fbError, check.fbCheckPx) << point.id;
            }
        }
    }
}

// The check keeps a point only when tracking it back lands within the
// distance: at a distance below every round trip's miss, none is kept, and
// each is lost where it was.
TEST(Tracker, PointsMissingTheirStartByMoreThanTheCheckAreLost)
{
    TrackSettings strict = settings();
    strict.fbCheckPx = 1e-9;
    Tracker tracker(strict, frameSize.width, frameSize.height);
    const CZamImg8u before = scene(0, 0);
    const CZamImg8u after = scene(2.37, 1.61);
    const TrackId held = static_cast<TrackId>(tracker.start(before).points.size());
    const FrameResult next = tracker.follow(before, after);
    EXPECT_GT(count(next, PointState::lost), 0);
    for (const PointRecord& point : next.points) {
        if (point.id >= held) {
            EXPECT_EQ(point.state, PointState::found);  // the frame searched again
        } else if (point.state == PointState::lost) {
            EXPECT_EQ(point.at.x, point.from.x);
            EXPECT_EQ(point.at.y, point.from.y);
        } else {
            EXPECT_EQ(point.state, PointState::tracked);
            EXPECT_LE(point.fbError, strict.fbCheckPx);
        }
    }
}

// A texture of random blobs, larger than the frame, seen from (x, y).
CZamImg8u texture(int x, int y)
{
    cv::Mat big(frameSize.height + 40, frameSize.width + 40, CV_8UC1);
    cv::RNG random(7);
    random.fill(big, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(big, big, cv::Size(9, 9), 2.5);
    CZamImg8u image(frameSize.width, frameSize.height, 1);
    big(cv::Rect(cv::Point(x, y), frameSize)).copyTo(cv::cvarrToMat(image.writableIplImage()));
    return image;
}

// The texture moved right by 6 pixels: points by the right edge leave, at
// their first position outside, and are not followed further. Unchecked, as
// the way back from outside the frame cannot be checked.
TEST(Tracker, PointsTrackedOutOfTheFrameLeaveAndEndThere)
{
    TrackSettings unchecked = settings();
    unchecked.fbCheckPx = 0;
    Tracker tracker(unchecked, frameSize.width, frameSize.height);
    const CZamImg8u before = texture(20, 20);
    const CZamImg8u after = texture(14, 20);
    tracker.start(before);
    const FrameResult next = tracker.follow(before, after);
    ASSERT_GT(count(next, PointState::left), 0);
    std::set<TrackId> left;
    for (const PointRecord& point : next.points)
        if (point.state == PointState::left) {
            EXPECT_GE(point.at.x, frameSize.width) << point.id;
            left.insert(point.id);
        }
    const FrameResult after2 = tracker.follow(after, after);
    for (const PointRecord& point : after2.points)
        EXPECT_EQ(left.count(point.id), 0u) << "followed after it left: " << point.id;
}

// Half the squares gone: too few points are held (fewer than --min-points),
// so the frame is searched again, and the new corners take ids never used.
TEST(Tracker, RedetectsWhenTooFewAreHeldWithNewIds)
{
    TrackSettings tracking = settings();
    Tracker tracker(tracking, frameSize.width, frameSize.height);
    const CZamImg8u full = scene(0, 0);
    const FrameResult first = tracker.start(full);
    const TrackId firstNew = static_cast<TrackId>(first.points.size());
    tracking.minPoints = static_cast<int>(first.points.size());
    Tracker strict(tracking, frameSize.width, frameSize.height);
    strict.start(full);
    const CZamImg8u half = scene(0, 0, 20, 160);
    const FrameResult next = strict.follow(full, half);
    EXPECT_GT(count(next, PointState::lost), 0);
    EXPECT_TRUE(next.detectionRan);
    for (const PointRecord& point : next.points) {
        if (point.state == PointState::found) {
            EXPECT_GE(point.id, firstNew);
        }
    }
    // Without --min-points, half of those held after the last detection is
    // the threshold: the same loss stays above it only if fewer than half went.
    Tracker lenient(settings(), frameSize.width, frameSize.height);
    lenient.start(full);
    const FrameResult kept = lenient.follow(full, half);
    const int held = count(kept, PointState::tracked);
    EXPECT_EQ(kept.detectionRan, 2 * held < static_cast<int>(first.points.size()));
}

TEST(Tracker, DetectEveryRunsDetectionOnItsFramesOnly)
{
    TrackSettings tracking = settings();
    tracking.detectEvery = 3;
    Tracker tracker(tracking, frameSize.width, frameSize.height);
    const CZamImg8u frame = scene(0, 0);
    tracker.start(frame);
    for (int index = 1; index <= 6; ++index)
        EXPECT_EQ(tracker.follow(frame, frame).detectionRan, index % 3 == 0) << index;
}

}  // namespace
}  // namespace zamcv
