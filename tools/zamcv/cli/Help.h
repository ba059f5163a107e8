// Help: what zamcv --help and zamcv COMMAND --help print, made from the
// option and command tables.
#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zamcv {

std::string generalHelp();
std::string commandHelp(const CommandSpec& command);

// The usage lines of a command, "usage: " first, wrapped as help prints them.
std::vector<std::string> usageLines(const CommandSpec& command);
// What an option's term says: "-q, --quiet", "--window W".
std::string termOf(const OptionSpec& option);
// What help says of an option: its text, range and default, with the words
// of a numeric range joined by `rangeSpace` (help joins them by a character
// that keeps them on one line).
std::string optionText(const OptionSpec& option, char rangeSpace = ' ');
// The options of a command, in table order.
std::vector<const OptionSpec*> optionsOf(const CommandSpec& command);

}  // namespace zamcv
