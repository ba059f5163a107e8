// Arrays and images that share payloads, copied, detached and destroyed on
// several threads at once: no payload is lost or freed twice, and no write
// reaches storage that another object still sees.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 60;
constexpr int kIterations = 150;
constexpr int kPoints = 24;
constexpr int kWidth = 16;
constexpr int kHeight = 8;

float pointValue(int i)
{
    return static_cast<float>(i);
}

unsigned char pixelValue(int x, int y)
{
    return static_cast<unsigned char>(x * 7 + y * 13);
}

CZamPointArray pointPattern()
{
    CZamPointArray points;
    points.SetSize(kPoints);
    Tmpl2DPoint<float>* elements = points.GetBuffer();
    for (int i = 0; i < kPoints; ++i)
        elements[i] = {pointValue(i), -pointValue(i)};
    return points;
}

CZamImg8u imagePattern()
{
    CZamImg8u image(kWidth, kHeight, 1);
    IplImage* header = image.writableIplImage();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            CV_IMAGE_ELEM(header, unsigned char, y, x) = pixelValue(x, y);
    return image;
}

// The pattern, except element `changed` (if any) with x raised by 1000.
bool holdsPattern(const CZamPointArray& points, int changed = -1)
{
    if (points.GetSize() < kPoints)
        return false;
    for (int i = 0; i < kPoints; ++i) {
        const float x = pointValue(i) + (i == changed ? 1000.0f : 0.0f);
        if (points.GetData()[i].x != x || points.GetData()[i].y != -pointValue(i))
            return false;
    }
    return true;
}

// The pattern, except pixel (changed, 0) (if any), which is 0.
bool holdsPattern(const CZamImg8u& image, int changed = -1)
{
    const IplImage* header = image.iplImage();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char expected = x == changed && y == 0 ? 0 : pixelValue(x, y);
            if (CV_IMAGE_ELEM(header, unsigned char, y, x) != expected)
                return false;
        }
    }
    return true;
}

// Copies of the thread's own array, shared with every other thread's, detached
// and written while the others do the same.
void churnPoints(const CZamPointArray& mine, int iteration, int& faults)
{
    const CZamPointArray copy(mine);
    CZamPointArray written;
    written = copy;
    const int changed = iteration % kPoints;
    written.GetBuffer()[changed].x += 1000.0f;
    if (iteration % 5 == 0)
        written.SetSize(kPoints + iteration);
    faults += !holdsPattern(written, changed) + !holdsPattern(copy) + !holdsPattern(mine);
}

void churnImage(const CZamImg8u& mine, int iteration, int& faults)
{
    const CZamImg8u copy(mine);
    CZamImg8u written(copy);
    const int changed = iteration % kWidth;
    CV_IMAGE_ELEM(written.writableIplImage(), unsigned char, 0, changed) = 0;
    faults += !holdsPattern(written, changed) + !holdsPattern(copy) + !holdsPattern(mine);
}

// Works on its own objects only; every other thread's objects share their payloads.
void churn(std::optional<CZamPointArray>& points, std::optional<CZamImg8u>& image, int& faults)
{
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        churnPoints(*points, iteration, faults);
        churnImage(*image, iteration, faults);
    }
    points->GetBuffer()[0].x += 1000.0f;
    CV_IMAGE_ELEM(image->writableIplImage(), unsigned char, 0, 0) = 0;
    faults += !holdsPattern(*points, 0) + !holdsPattern(*image, 0);
    points.reset();
    image.reset();
}

TEST(SharedArrayThreads, CopiesDetachesAndReleasesOnManyThreadsLoseNothing)
{
    const zamtest::ArrCounter counter;
    std::vector<int> faults(kThreads, 0);
    for (int round = 0; round < kRounds; ++round) {
        // One payload of each kind, held only by the threads' objects.
        std::vector<std::optional<CZamPointArray>> points(kThreads, pointPattern());
        std::vector<std::optional<CZamImg8u>> images(kThreads, imagePattern());
        ASSERT_EQ(zamtest::refsOf(*points[0]), kThreads);
        ASSERT_EQ(zamtest::refsOf(*images[0]), kThreads);

        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(churn, std::ref(points[t]), std::ref(images[t]),
                                 std::ref(faults[t]));
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
    EXPECT_EQ(counter.allocs(), counter.frees());
}

}  // namespace
