// SideTask: a thread of its own that runs one task at a time beside the
// thread that posts it, such as building the next frame's pyramid while the
// current frame is tracked.
//
//   detail::SideTask ahead;
//   ahead.post([&] { prepare(next); });
//   work(current);
//   ahead.wait();  // prepare(next) has returned; its exception is thrown here
//
// Without a thread (the system could not start one) a task runs when posted.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zamcv::detail {

class SideTask
{
public:
    SideTask();
    ~SideTask();  // waits for a task still running
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    // Starts `task`; the task posted before must have been waited for.
    void post(std::function<void()> task);
    // Returns once the task posted last has returned (at once when none is
    // pending), rethrowing what it threw.
    void wait();

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;  // posted, not yet finished
    bool m_running = false;
    std::exception_ptr m_error;
    bool m_ending = false;
    std::thread m_thread;  // started last
};

}  // namespace zamcv::detail
