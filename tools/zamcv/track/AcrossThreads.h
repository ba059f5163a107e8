// AcrossThreads: a loop over independent items split into ranges, each run on
// a thread of its own (the caller's included) and joined before it returns.
// The threads are the tool's own, so that every hand-over is one that the
// thread sanitizer sees; as many as OpenCV's pool is given, so that
// --sequential and short thread limits hold here too.
//
//   acrossThreads(points, [&](int begin, int end) { for (...) align(i); });
#pragma once

#include <functional>

namespace zamcv {

// Runs body(begin, end) over ranges that together cover [0, count) once; a
// thread that cannot be started leaves its range to the caller. What a range
// throws is thrown again once all have ended.
void acrossThreads(int count, const std::function<void(int begin, int end)>& body);

}  // namespace zamcv
