// BoundedQueue: the queue between the threads of zamcv track's read-ahead and
// drawing stages. Its slots are allocated once, so that pushing and popping
// never allocate: a thread short of memory can still hand on its failure.
//
//   detail::BoundedQueue<Frame> queue(detail::framesInFlight);
//   // producer:                       // consumer:
//   while (queue.push(read())) {}      while (auto item = queue.pop()) use(*item);
//   queue.close();                     // on failure: queue.cancel();
//
// A queue made with Full::dropOldest makes its producer wait at most its
// patience: once the producer has found the queue full at every push for that
// long, as a live source does when its consumer has fallen behind, a push
// into the full queue drops the oldest item instead, and dropped() counts
// them. A push that finds room at once ends the wait. With no patience it
// never waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zamcv::detail {

// Frames in flight per queue: enough to absorb a slow frame, little memory.
const std::size_t framesInFlight = 4;

// What a push into a full queue does.
enum class Full
{
    wait,
    dropOldest
};

// A first-in first-out queue of at most `capacity` items (at least 1) between
// one producer and one consumer or more. close() ends it after the items pushed so
// far; cancel() also drops them and releases a waiting producer.
template <class Item>
class BoundedQueue
{
public:
    using Clock = std::chrono::steady_clock;

    explicit BoundedQueue(std::size_t capacity, Full full = Full::wait,
                          Clock::duration patience = Clock::duration::zero())
        : m_slots(capacity),
          m_full(full),
          m_patience(patience)
    {
    }

    // False once the queue is cancelled: the item is not wanted.
    bool push(Item item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto hasRoom = [this] { return m_cancelled || m_count < m_slots.size(); };
        if (m_full == Full::dropOldest) {
            if (hasRoom()) {
                m_fullSince.reset();
            } else {
                if (!m_fullSince)
                    m_fullSince = Clock::now();
                if (!m_notFull.wait_until(lock, *m_fullSince + m_patience, hasRoom))
                    dropOldest();
            }
        }
        m_notFull.wait(lock, hasRoom);
        if (m_cancelled)
            return false;
        m_slots[(m_first + m_count) % m_slots.size()] = std::move(item);
        ++m_count;
        m_notEmpty.notify_one();
        return true;
    }

    // The next item, or nothing once the queue is closed and empty, or cancelled.
    std::optional<Item> pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_cancelled || m_closed || m_count > 0; });
        if (m_cancelled || m_count == 0)
            return std::nullopt;
        std::optional<Item> item = std::exchange(m_slots[m_first], std::nullopt);
        m_first = (m_first + 1) % m_slots.size();
        --m_count;
        m_notFull.notify_one();
        return item;
    }

    void close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
    }

    // The items that pushes into the full queue dropped.
    std::size_t dropped() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_dropped;
    }

    void cancel()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        for (std::optional<Item>& slot : m_slots)
            slot.reset();
        m_count = 0;
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

private:
    void dropOldest()
    {
        m_slots[m_first].reset();
        m_first = (m_first + 1) % m_slots.size();
        --m_count;
        ++m_dropped;
    }

    // Guarded by m_mutex: the m_count items in line fill the slots from
    // m_first on, round the end; every other slot is empty; nothing is pushed
    // once m_cancelled, nor popped once m_cancelled; m_dropped counts the
    // items a dropOldest push took out unread; m_fullSince is when its
    // producer first found the queue full, since it last found room at once.
    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::vector<std::optional<Item>> m_slots;
    const Full m_full;
    const Clock::duration m_patience;
    std::optional<Clock::time_point> m_fullSince;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    bool m_closed = false;
    bool m_cancelled = false;
    std::size_t m_dropped = 0;
};

}  // namespace zamcv::detail
