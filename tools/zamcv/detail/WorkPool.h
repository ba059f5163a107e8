// WorkPool: a few threads of the tool's own that run the parts of one job side
// by side with the thread that hands the job in, and sleep between jobs (no
// spinning, unlike a pool that waits for work by polling).
//
//   detail::WorkPool pool(4);  // the caller and three helpers
//   pool.run(slices, [&](int slice) { track(slice); });  // returns once all ran
//
// Parts are taken in turn by whichever thread is free, so they must not depend
// on one another. A job handed in while another runs, or from inside a part,
// runs on its caller alone: jobs never wait for each other.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zamcv::detail {

class WorkPool
{
public:
    // `threads` to run a job on, the caller's included (at least 1). Helpers
    // the system cannot start are done without.
    explicit WorkPool(int threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Threads a job runs on, the caller's included.
    int threads() const { return static_cast<int>(m_helpers.size()) + 1; }

    // Runs part(0) ... part(parts - 1) and returns when every one has
    // returned; rethrows the first exception a part threw, after the rest ran.
    void run(int parts, const std::function<void(int)>& part);

private:
    struct Job
    {
        const std::function<void(int)>* part;
        int parts;
        int next = 0;     // the first part not yet taken
        int working = 0;  // helpers inside the job
        std::exception_ptr error;
    };

    void help();
    // Takes parts of `job` until none is left; with the lock held on entry and exit.
    void work(Job& job, std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake;      // a job was handed in, or the pool ends
    std::condition_variable m_finished;  // a helper left the job
    Job* m_job = nullptr;                // the job running, if any
    unsigned m_jobs = 0;                 // jobs handed in so far, so a helper joins each once
    bool m_ending = false;
    std::vector<std::thread> m_helpers;  // started last
};

}  // namespace zamcv::detail
