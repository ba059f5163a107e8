// Commands: the zamcv commands, each run from its parsed options.
// They return the exit code and throw UserError for bad input.
#pragma once

#include "cli/Options.h"

namespace zamcv {

int runTrack(const Options& options);
int runCorners(const Options& options);
int runMatch(const Options& options);
int runInfo(const Options& options);

}  // namespace zamcv
