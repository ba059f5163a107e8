// Batch: the inputs of one zamcv track call split into runs of their own,
// each with its output names made from the input: out/{stem}.mp4 for
// clips/a.mp4 is out/a.mp4; {index} is the input's position from 0.
#pragma once

#include "cli/Options.h"

#include <vector>

namespace zamcv {

// One run per input (a video, a folder or a pattern); inputs among which is
// an image file are one run, a sequence of images. Throws UserError, before
// any work, for two runs that would write one output.
std::vector<Options> splitIntoRuns(const Options& options);

// Runs each in turn: a run that fails does not stop the others. Prints one
// result line per run on standard error; returns 2 when any failed, else 0.
int runEach(const std::vector<Options>& runs, int (*run)(const Options&));

}  // namespace zamcv
