// The queue between the stages of zamcv track and the write-behind stage:
// cancellation releases both sides, and a writer that fails mid-run stops
// the run with its error and leaves what was written before.
#include "detail/BoundedQueue.h"
#include "track/DrawStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zamcv {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, ClosedQueueHandsOutWhatItHeldInOrderThenNothing)
{
    detail::BoundedQueue<int> queue(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.push(i));
    queue.close();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_EQ(queue.pop(), std::nullopt);
}

TEST(BoundedQueue, HoldsNoItemOncePoppedOrCancelled)
{
    detail::BoundedQueue<std::shared_ptr<int>> queue(2);
    const auto item = std::make_shared<int>(7);
    for (int round = 0; round < 5; ++round) {  // round the end of its slots
        ASSERT_TRUE(queue.push(item));
        EXPECT_EQ(item.use_count(), 2);
        EXPECT_EQ(*queue.pop(), item);
        EXPECT_EQ(item.use_count(), 1) << "round " << round;
    }
    ASSERT_TRUE(queue.push(item));
    queue.cancel();
    EXPECT_EQ(item.use_count(), 1);
}

TEST(BoundedQueue, CancelReleasesAProducerWaitingForRoom)
{
    detail::BoundedQueue<int> queue(1);
    ASSERT_TRUE(queue.push(0));
    std::future<bool> pushed = std::async(std::launch::async, [&queue] { return queue.push(1); });
    EXPECT_EQ(pushed.wait_for(50ms), std::future_status::timeout) << "the queue is full";
    queue.cancel();
    EXPECT_FALSE(pushed.get());
    EXPECT_EQ(queue.pop(), std::nullopt) << "a cancelled queue drops what it held";
    EXPECT_FALSE(queue.push(2));
}

TEST(BoundedQueue, CancelReleasesAConsumerWaitingForAnItem)
{
    detail::BoundedQueue<int> queue(1);
    std::future<std::optional<int>> popped =
        std::async(std::launch::async, [&queue] { return queue.pop(); });
    EXPECT_EQ(popped.wait_for(50ms), std::future_status::timeout) << "the queue is empty";
    queue.cancel();
    EXPECT_EQ(popped.get(), std::nullopt);
}

TEST(BoundedQueue, DroppingQueueNeverWaitsAndKeepsTheNewestInOrder)
{
    detail::BoundedQueue<int> queue(3, detail::Full::dropOldest);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(queue.push(i)) << "a full dropping queue takes every push";
    queue.close();
    EXPECT_EQ(queue.dropped(), 7u);
    for (int i = 7; i < 10; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_EQ(queue.pop(), std::nullopt);
}

TEST(BoundedQueue, DroppingQueueDropsOnlyWhatTheConsumerFellBehindOn)
{
    detail::BoundedQueue<int> queue(2, detail::Full::dropOldest);
    const int count = 2000;
    std::thread producer([&queue] {
        for (int i = 0; i < count; ++i)
            queue.push(i);
        queue.close();
    });
    int received = 0;
    int last = -1;
    while (const std::optional<int> item = queue.pop()) {
        ASSERT_GT(*item, last) << "items keep their order";
        last = *item;
        ++received;
        if (received % 8 == 0)
            std::this_thread::sleep_for(1ms);  // falls behind now and then
    }
    producer.join();
    EXPECT_EQ(last, count - 1) << "the newest item is never dropped";
    EXPECT_EQ(received + static_cast<int>(queue.dropped()), count);
}

TEST(BoundedQueue, EveryItemPassesOnceInOrderBetweenTwoThreads)
{
    detail::BoundedQueue<int> queue(2);
    const int count = 10000;
    std::thread producer([&queue] {
        for (int i = 0; i < count; ++i)
            queue.push(i);
        queue.close();
    });
    int expected = 0;
    while (std::optional<int> item = queue.pop())
        EXPECT_EQ(*item, expected++);
    producer.join();
    EXPECT_EQ(expected, count);
}

// An output that takes `good` frames and fails on the next one; what it took
// stays readable after it is gone.
class FailingOutput : public FrameOutput
{
public:
    struct Record
    {
        std::atomic<int> added{0};
        std::atomic<bool> finished{false};
    };

    FailingOutput(int good, Record& record) : m_good(good), m_record(record) {}

    void add(const CZamImg8u&) override
    {
        if (m_record.added == m_good)
            throw std::runtime_error("disk full");
        ++m_record.added;
    }
    void finish() override { m_record.finished = true; }

private:
    int m_good;
    Record& m_record;
};

std::unique_ptr<DrawStage> drawBehind(int good, FailingOutput::Record& record)
{
    return std::make_unique<DrawStage>(std::make_unique<FailingOutput>(good, record), 0, true, true);
}

void addFrame(DrawStage& stage, int index)
{
    const CZamImg8u grey(8, 8, 1);
    stage.add(index, {}, Frame{grey, grey, nullptr, {}});
}

// Adds frames until the drawing stage reports the failure; its message, or
// empty when every add and finish succeeded.
std::string runUntilFailure(DrawStage& stage, int frames)
{
    try {
        for (int i = 0; i < frames; ++i)
            addFrame(stage, i);
        stage.finish();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(DrawStage, WriterFailingMidRunStopsTheRunWithItsErrorAndKeepsEarlierFrames)
{
    // More frames than the queue holds, so that the producer would wait for
    // room behind a writer that is gone; failing at once, in the middle and
    // at the last frame.
    for (const int good : {0, 3, 49}) {
        SCOPED_TRACE(good);
        FailingOutput::Record record;
        std::future<std::string> run = std::async(std::launch::async, [&record, good] {
            return runUntilFailure(*drawBehind(good, record), 50);
        });
        ASSERT_EQ(run.wait_for(10s), std::future_status::ready) << "deadlock";
        EXPECT_EQ(run.get(), "disk full");
        EXPECT_EQ(record.added, good) << "the frames before the failure are written";
        EXPECT_FALSE(record.finished) << "a failed output is never put in place";
    }
}

TEST(DrawStage, OutputDestroyedBeforeFinishWritesWhatItWasGivenAndIsNotFinished)
{
    FailingOutput::Record record;
    {
        addFrame(*drawBehind(1000, record), 0);
    }
    EXPECT_LE(record.added, 1);
    EXPECT_FALSE(record.finished);
}

TEST(DrawStage, EveryFrameIsWrittenBeforeFinish)
{
    FailingOutput::Record record;
    EXPECT_EQ(runUntilFailure(*drawBehind(1000, record), 100), "");
    EXPECT_EQ(record.added, 100);
    EXPECT_TRUE(record.finished);
}

}  // namespace
}  // namespace zamcv
