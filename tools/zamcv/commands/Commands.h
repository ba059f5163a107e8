// Commands: the three zamcv commands, each run from its parsed options.
// They return the exit code and throw UserError for bad input.
#pragma once

#include "cli/Options.h"

namespace zamcv {

int runTrack(const TrackOptions& options);
int runCorners(const CornersOptions& options);
int runMatch(const MatchOptions& options);

}  // namespace zamcv
