// Failure: the exception that ended a run, as the line and the exit code it
// is reported with, so that one input of many fails as a run of its own would.
#pragma once

#include <string>

namespace zamcv {

struct Failure
{
    std::string message;  // the line, without "zamcv: "
    int exitCode;         // 2 for bad input, 1 for the tool's faults, 128 + N for signal N
};

// The exception being handled, as a failure: a UserError, a lack of memory or
// of threads are exit 2; a stop is 128 + its signal; OpenCV's other errors and
// any other std::exception are 1. Anything else is rethrown. Call inside a
// catch block.
Failure currentFailure();

}  // namespace zamcv
