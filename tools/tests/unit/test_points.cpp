// The merge of re-detected corners into the tracked points: the grid gives
// exactly what comparing each corner with every point gives.
#include "track/Points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace zamcv {
namespace {

// Each corner against every point kept so far.
std::vector<Point> addDistinctByComparingAll(std::vector<Point> kept,
                                             const std::vector<Point>& fresh, double minDistance,
                                             int limit)
{
    // Distances are compared squared and in double, so a coordinate of 3e38 does not overflow.
    const double least = minDistance * minDistance;
    for (const Point& corner : fresh) {
        // Checked before each corner, so a list already at or over the limit stays as it is.
        if (static_cast<int>(kept.size()) >= limit)
            break;
        bool far = true;
        for (const Point& point : kept) {
            const double dx = point.x - corner.x;
            const double dy = point.y - corner.y;
            // The negated test counts NaN as far, since comparisons with it are false, and keeps a
            // corner at exactly the least distance: for 3, 9 < 9 is false.
            far = far && !(dx * dx + dy * dy < least);
        }
        if (far)
            kept.push_back(corner);
    }
    return kept;
}

// Compares bytes because a NaN never equals itself and randomPoints makes some. Empty lists skip
// memcmp, whose pointers must not be null.
bool sameBits(const std::vector<Point>& a, const std::vector<Point>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Point)) == 0);
}

// Points on a lattice of `step` (so that many pairs lie exactly the distance
// apart), jittered by a few float steps, with some far away, negative or not finite.
std::vector<Point> randomPoints(std::mt19937& random, int count, float step)
{
    std::uniform_int_distribution<int> cell(-20, 60), kind(0, 99), ulps(-2, 2);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        Point p{static_cast<float>(cell(random)) * step, static_cast<float>(cell(random)) * step};
        const int k = kind(random);
        // Of 100 kinds, 30 move x by one float step, 20 leave the lattice, 3 give NaN, infinity or
        // a huge x, and 47 stay on it.
        if (k < 30)
            p.x = std::nextafter(p.x, ulps(random) > 0 ? 1e9f : -1e9f);
        else if (k < 50)
            p = {std::uniform_real_distribution<float>(-50, 400)(random),
                 std::uniform_real_distribution<float>(-50, 400)(random)};
        else if (k == 50)
            p.x = std::numeric_limits<float>::quiet_NaN();
        else if (k == 51)
            p.y = std::numeric_limits<float>::infinity();
        else if (k == 52)
            p.x = 3e38f;
        points.push_back(p);
    }
    return points;
}

TEST(AddDistinct, KeepsExactlyTheCornersThatComparingEveryPointKeeps)
{
    std::mt19937 random(19);
    const double distances[] = {0, 0.5, 1, 2.5, 3, 7, 10000};
    for (int round = 0; round < 400; ++round) {
        // The cycles of 7 distances, 2 steps and 3 limits share no factor, so 42 rounds meet every
        // combination. At most 49 + 300 points never reach the limit of 1000, while 60 can cut the
        // merge short.
        const double distance = distances[round % std::size(distances)];
        const float step = round % 2 ? 1.0f : 1.5f;
        const std::vector<Point> kept = randomPoints(random, round % 50, step);
        const std::vector<Point> fresh = randomPoints(random, 300, step);
        const int limit = round % 3 ? 1000 : 60;
        std::vector<Point> merged = kept;
        addDistinct(merged, fresh, distance, limit);
        ASSERT_TRUE(sameBits(merged, addDistinctByComparingAll(kept, fresh, distance, limit)))
            << "round " << round << ", distance " << distance;
    }
}

TEST(AddDistinct, StopsAtTheLimitAndKeepsWhatWasThere)
{
    std::vector<Point> kept = {{0, 0}, {100, 100}, {200, 200}};
    addDistinct(kept, {{1, 1}, {50, 50}}, 10, 2);
    EXPECT_EQ(kept.size(), 3u);
    // {1, 1} is too close to {0, 0}, as 2 < 100. {50, 50} and {60, 60} lie 200 apart squared and
    // fill the list to 5, so {70, 70} is left out.
    addDistinct(kept, {{1, 1}, {50, 50}, {60, 60}, {70, 70}}, 10, 5);
    EXPECT_TRUE(sameBits(kept, {{0, 0}, {100, 100}, {200, 200}, {50, 50}, {60, 60}}));
}

}  // namespace
}  // namespace zamcv
