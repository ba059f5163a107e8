// ManPage: the sections of zamcv's manual page that come from the option and
// command tables, in roff, for the page template to take in.
#pragma once

#include "cli/OptionTable.h"

#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// The section of that name, of the commands given: "synopsis" (usage lines),
// "commands" (a subsection per command: its text and an item per operand and
// option), "options" (what every command takes) or "exit-status". Nothing for
// another name.
std::optional<std::string> manPageSection(const std::string& name,
                                          const std::vector<CommandEntry>& commands);

}  // namespace zamcv
