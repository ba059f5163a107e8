// SideTask: a task slot guarded by one lock, the thread waiting on a
// condition variable between tasks.
#include "detail/SideTask.h"

#include <system_error>
#include <utility>

namespace zamcv::detail {

SideTask::SideTask()
{
    // A failed start leaves m_thread not joinable, which is how post knows to run tasks itself.
    try {
        m_thread = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        // Tasks run when posted.
    }
}

SideTask::~SideTask()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Ending is set only once idle: serve tests m_ending first and would drop a task posted
        // but not begun. An error nobody waited for is dropped.
        m_changed.wait(lock, [&] { return !m_running; });
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SideTask::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_ending || m_running; });
        if (m_ending)
            return;
        // Unlocked while the task runs, so that it never holds up a caller that needs the mutex.
        lock.unlock();
        std::exception_ptr error;
        try {
            m_task();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // Cleared before m_running, so what the task captured is destroyed before wait can return.
        m_task = nullptr;
        m_error = error;
        m_running = false;
        m_changed.notify_all();
    }
}

void SideTask::post(std::function<void()> task)
{
    if (!m_thread.joinable()) {
        try {
            task();
        } catch (...) {
            m_error = std::current_exception();
        }
        // m_running stays false, so wait returns at once and still rethrows m_error.
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = std::move(task);
        m_running = true;
    }
    m_changed.notify_all();
}

void SideTask::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_running; });
    // Taken out of m_error, so a second wait does not throw it again.
    if (std::exception_ptr error = std::exchange(m_error, nullptr))
        std::rethrow_exception(error);
}

}  // namespace zamcv::detail
