// ManPage: the parts of zamcv's manual page that come from the option and
// command tables, in roff, for the page template to take in.
#pragma once

#include <optional>
#include <string>

namespace zamcv {

// The part of that name: "synopsis" (usage lines), "commands" (a subsection
// per command: its text and an item per operand and option), "options" (what
// every command takes) or "exit-status". Nothing for another name.
std::optional<std::string> manPagePart(const std::string& name);

}  // namespace zamcv
