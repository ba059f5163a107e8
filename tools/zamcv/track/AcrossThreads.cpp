// AcrossThreads: ranges of about equal size, one a thread.
#include "track/AcrossThreads.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace zamcv {

namespace {

// Fewer items than this a thread are not worth starting it for.
const int leastPerThread = 16;

}  // namespace

void acrossThreads(int count, const std::function<void(int begin, int end)>& body)
{
    const int threads = std::clamp(count / leastPerThread, 1, std::max(1, cv::getNumThreads()));
    // What each range threw, given again once every thread has ended.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    const auto run = [&](int t) {
        try {
            body(count * t / threads, count * (t + 1) / threads);
        } catch (...) {
            errors[static_cast<std::size_t>(t)] = std::current_exception();
        }
    };
    std::vector<std::thread> started;
    std::vector<int> own = {0};
    for (int t = 1; t < threads; ++t) {
        try {
            started.emplace_back(run, t);
        } catch (const std::system_error&) {
            own.push_back(t);
        }
    }
    for (int t : own)
        run(t);
    for (std::thread& thread : started)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

}  // namespace zamcv
