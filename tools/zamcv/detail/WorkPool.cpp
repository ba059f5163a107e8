// WorkPool: one job at a time, its parts handed out under one lock; helpers
// wait on a condition variable between jobs.
#include "detail/WorkPool.h"

#include <system_error>

namespace zamcv::detail {

WorkPool::WorkPool(int threads)
{
    try {
        for (int i = 1; i < threads; ++i)
            m_helpers.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
        // The system's limit: the helpers started so far make the pool.
    }
}

WorkPool::~WorkPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void WorkPool::work(Job& job, std::unique_lock<std::mutex>& lock)
{
    while (job.next < job.parts) {
        const int part = job.next++;
        lock.unlock();
        try {
            (*job.part)(part);
        } catch (...) {
            lock.lock();
            if (!job.error)
                job.error = std::current_exception();
            continue;
        }
        lock.lock();
    }
}

void WorkPool::help()
{
    unsigned joined = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_ending || (m_job && m_jobs != joined); });
        if (m_ending)
            return;
        joined = m_jobs;
        Job& job = *m_job;
        ++job.working;
        work(job, lock);
        if (--job.working == 0)
            m_finished.notify_all();
    }
}

void WorkPool::run(int parts, const std::function<void(int)>& part)
{
    Job job{&part, parts, 0, 0, nullptr};
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool alone = m_job || m_helpers.empty() || parts < 2;
    if (!alone) {
        m_job = &job;
        ++m_jobs;
        m_wake.notify_all();
    }
    work(job, lock);
    if (!alone) {
        // The job lives on this stack: no helper may be left inside it.
        m_finished.wait(lock, [&] { return job.working == 0; });
        m_job = nullptr;
    }
    lock.unlock();
    if (job.error)
        std::rethrow_exception(job.error);
}

}  // namespace zamcv::detail
