// The queue between the stages of zamcv track and the stage that draws and
// writes behind the tracking: cancellation releases both sides; frames drawn
// on several threads are written in order; and a drawing or a writer that
// fails mid-run stops the run with its error and leaves what was written
// before.
#include "detail/BoundedQueue.h"
#include "track/DrawStage.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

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

// A consumer that stalls for `stall` while a producer pushes `count` items into
// a dropping queue of 2 with `patience`: the items it receives, in order.
std::vector<int> receivedAfterStall(std::chrono::milliseconds stall,
                                    std::chrono::milliseconds patience, int count)
{
    detail::BoundedQueue<int> queue(2, detail::Full::dropOldest, patience);
    std::thread producer([&queue, count] {
        for (int i = 0; i < count; ++i)
            queue.push(i);
        queue.close();
    });
    std::this_thread::sleep_for(stall);
    std::vector<int> received;
    while (const std::optional<int> item = queue.pop())
        received.push_back(*item);
    producer.join();
    EXPECT_EQ(received.size() + queue.dropped(), static_cast<std::size_t>(count));
    return received;
}

TEST(BoundedQueue, DroppingQueueWaitsOutAStallShorterThanItsPatience)
{
    const std::vector<int> received = receivedAfterStall(50ms, 10s, 20);
    std::vector<int> every(20);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(received, every) << "nothing is dropped while the consumer is behind for less";
}

TEST(BoundedQueue, DroppingQueueDropsOnceAStallOutlastsItsPatience)
{
    const std::vector<int> received = receivedAfterStall(500ms, 20ms, 20);
    ASSERT_LT(received.size(), 20u) << "the producer waited past its patience";
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), 19) << "the newest item is never dropped";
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

// An output that prepares `good` frames and fails on the next one, in its
// prepare step (on a drawing thread) or in its write step (on the writing
// one); what it wrote stays readable after it is gone: each frame's number,
// read from its picture.
class FailingOutput : public FrameOutput
{
public:
    enum class Step { prepare, write };
    struct Record
    {
        std::mutex mutex;
        std::vector<int> written;  // guarded by mutex
        std::atomic<bool> finished{false};

        std::vector<int> frames()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return written;
        }
    };

    FailingOutput(int good, Step failing, Record& record)
        : m_good(good), m_failing(failing), m_record(record)
    {
    }

    std::unique_ptr<Prepared> prepare(const CZamImg8u& frame, zamcv::video::Timestamp) override
    {
        const int number = numberOf(frame);
        if (m_failing == Step::prepare && number == m_good)
            throw std::runtime_error("cannot draw");
        // Later frames often finish first, as on a busy pool.
        std::this_thread::sleep_for(std::chrono::microseconds((number * 7919) % 500));
        return std::make_unique<Number>(number);
    }
    void write(std::unique_ptr<Prepared> frame) override
    {
        const int number = static_cast<Number&>(*frame).number;
        if (m_failing == Step::write && number == m_good)
            throw std::runtime_error("disk full");
        const std::lock_guard<std::mutex> lock(m_record.mutex);
        m_record.written.push_back(number);
    }
    void finish() override { m_record.finished = true; }

private:
    struct Number : Prepared
    {
        explicit Number(int n) : number(n) {}
        int number;
    };

    // The frame's number, which addFrame gave every pixel away from the markers.
    static int numberOf(const CZamImg8u& frame)
    {
        return cv::cvarrToMat(frame.iplImage()).at<cv::Vec3b>(7, 7)[0];
    }

    int m_good;
    Step m_failing;
    Record& m_record;
};

std::unique_ptr<DrawStage> drawBehind(int threads, int good, FailingOutput::Step failing,
                                      FailingOutput::Record& record)
{
    return std::make_unique<DrawStage>(std::make_unique<FailingOutput>(good, failing, record), 0,
                                       false, threads);
}

// Frame `index`, every pixel of it `index` (frames up to 255).
void addFrame(DrawStage& stage, int index)
{
    CZamImg8u grey(16, 16, 1);
    cv::cvarrToMat(grey.writableIplImage()).setTo(index);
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

std::vector<int> firstFrames(int count)
{
    std::vector<int> frames(static_cast<std::size_t>(count));
    std::iota(frames.begin(), frames.end(), 0);
    return frames;
}

TEST(DrawStage, FailureAtAnyFrameStopsTheRunWithItsErrorAndKeepsEarlierFramesInOrder)
{
    // More frames than the stage holds, so that the caller would wait for
    // room behind threads that are gone; failing at once, in the middle and
    // at the last frame, in either step, on one drawing thread or several.
    const struct
    {
        FailingOutput::Step step;
        const char* error;
    } steps[] = {{FailingOutput::Step::prepare, "cannot draw"},
                 {FailingOutput::Step::write, "disk full"}};
    for (const int threads : {1, 4})
        for (const auto& step : steps)
            for (const int good : {0, 3, 49}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << step.error
                                                << " after " << good);
                FailingOutput::Record record;
                std::future<std::string> run = std::async(std::launch::async, [&] {
                    return runUntilFailure(*drawBehind(threads, good, step.step, record), 50);
                });
                ASSERT_EQ(run.wait_for(10s), std::future_status::ready) << "deadlock";
                EXPECT_EQ(run.get(), step.error);
                EXPECT_EQ(record.frames(), firstFrames(good))
                        << "the frames before the failure are written, in order";
                EXPECT_FALSE(record.finished) << "a failed output is never put in place";
            }
}

TEST(DrawStage, OutputDestroyedBeforeFinishWritesWhatItWasGivenAndIsNotFinished)
{
    for (const int threads : {1, 4}) {
        FailingOutput::Record record;
        {
            const std::unique_ptr<DrawStage> stage =
                    drawBehind(threads, 1000, FailingOutput::Step::write, record);
            for (int i = 0; i < 3; ++i)
                addFrame(*stage, i);
        }
        const std::vector<int> written = record.frames();
        EXPECT_EQ(written, firstFrames(static_cast<int>(written.size()))) << threads;
        EXPECT_FALSE(record.finished);
    }
}

TEST(DrawStage, EveryFrameIsWrittenInOrderBeforeFinish)
{
    for (const int threads : {0, 1, 4}) {
        FailingOutput::Record record;
        EXPECT_EQ(runUntilFailure(*drawBehind(threads, 1000, FailingOutput::Step::write, record), 200),
                  "");
        EXPECT_EQ(record.frames(), firstFrames(200)) << threads << " threads";
        EXPECT_TRUE(record.finished);
    }
}

}  // namespace
}  // namespace zamcv
