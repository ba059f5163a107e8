// The tool's pool and side thread: every part runs once whatever the pool's
// size, failures reach the caller after the other parts ran, jobs handed in
// while one runs (or from inside one) run on their callers, and a side task's
// work and failure are seen once it is waited for.
#include "detail/SideTask.h"
#include "detail/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zamcv::detail {
namespace {

TEST(WorkPool, EveryPartRunsOnceForAnyPoolAndJobSize)
{
    for (const int threads : {1, 2, 4, 9}) {
        WorkPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (const int parts : {0, 1, 2, 3, 4, 5, 100}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(parts) + " parts");
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
            // Jobs after one another reuse the same helpers.
            for (int job = 0; job < 3; ++job)
                pool.run(parts, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
            for (const std::atomic<int>& count : runs)
                EXPECT_EQ(count.load(), 3);
        }
    }
}

TEST(WorkPool, PartsRunSideBySideOnTheHelpers)
{
    WorkPool pool(4);
    // Each part waits until all four have begun: only four threads at once finish.
    std::atomic<int> begun{0};
    pool.run(4, [&](int) {
        ++begun;
        while (begun.load() < 4)
            std::this_thread::yield();
    });
    EXPECT_EQ(begun.load(), 4);
}

TEST(WorkPool, FirstFailureReachesTheCallerAfterEveryOtherPartRan)
{
    WorkPool pool(3);
    std::atomic<int> ran{0};
    try {
        pool.run(20, [&](int part) {
            ++ran;
            if (part % 5 == 2)
                throw std::runtime_error("part failed");
        });
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "part failed");
    }
    EXPECT_EQ(ran.load(), 20);
    // The pool goes on working after a failure.
    std::atomic<int> after{0};
    pool.run(8, [&](int) { ++after; });
    EXPECT_EQ(after.load(), 8);
}

TEST(WorkPool, JobsFromInsideAPartOrFromAnotherThreadRunOnTheirCaller)
{
    WorkPool pool(3);
    std::atomic<int> inner{0};
    pool.run(3, [&](int) { pool.run(4, [&](int) { ++inner; }); });
    EXPECT_EQ(inner.load(), 12);
    // Two threads handing in jobs at once: both finish, every part once.
    std::atomic<int> parts{0};
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            pool.run(5, [&](int) { ++parts; });
    });
    for (int i = 0; i < 200; ++i)
        pool.run(5, [&](int) { ++parts; });
    other.join();
    EXPECT_EQ(parts.load(), 2000);
}

TEST(SideTask, TaskRunsBesideThePosterAndIsDoneOnceWaitedFor)
{
    SideTask side;
    const std::thread::id poster = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        int value = 0;
        std::thread::id ranOn;
        side.post([&] {
            value = i;
            ranOn = std::this_thread::get_id();
        });
        side.wait();
        EXPECT_EQ(value, i);
        EXPECT_NE(ranOn, poster);
    }
    side.wait();  // nothing pending: returns at once
}

TEST(SideTask, FailureIsThrownByTheWaitAndOnlyOnce)
{
    SideTask side;
    side.post([] { throw std::runtime_error("build failed"); });
    EXPECT_THROW(side.wait(), std::runtime_error);
    side.wait();
    bool ran = false;
    side.post([&] { ran = true; });
    side.wait();
    EXPECT_TRUE(ran);
}

TEST(SideTask, DestroyedWithATaskRunningWaitsForIt)
{
    std::atomic<bool> finished{false};
    {
        SideTask side;
        side.post([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load());
}

}  // namespace
}  // namespace zamcv::detail
