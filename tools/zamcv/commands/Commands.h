// Commands: the zamcv commands, each run from its parsed options.
// They return the exit code and throw UserError for bad input.
#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zamcv {

const std::vector<CommandEntry>& commandTable();
// The command of that name, or null.
const CommandEntry* findCommand(const std::string& name);

int runTrack(const Options& options);
int runCorners(const Options& options);
int runMatch(const Options& options);
int runInfo(const Options& options);

}  // namespace zamcv
