// Help: what zamcv --help and zamcv COMMAND --help print, made from the
// option and command tables.
#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zamcv {

std::string generalHelp(const std::vector<CommandEntry>& commands);
std::string commandHelp(const CommandEntry& command);

// The usage lines of a command, "usage: " first, wrapped as help prints them.
std::vector<std::string> usageLines(const CommandEntry& command);
// What an option's term says: "-q, --quiet", "--window W".
std::string termOf(const OptionEntry& option);
// What help says of an option: its text, range and default, with the words
// of a numeric range joined by `rangeSpace` (help joins them by a character
// that keeps them on one line).
std::string optionText(const OptionEntry& option, char rangeSpace = ' ');
// The options of a command, in table order.
std::vector<const OptionEntry*> optionsOf(const CommandEntry& command);
// The command's option that negates `option`, or null.
const OptionEntry* negationOf(const CommandEntry& command, const OptionEntry& option);

}  // namespace zamcv
