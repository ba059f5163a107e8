// Elapsed: the milliseconds since a point in time, for the times the run
// reports.
#pragma once

#include <chrono>

namespace zamcv {

typedef std::chrono::steady_clock Clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace zamcv
