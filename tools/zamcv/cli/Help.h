// Help: the text that zamcv --help and zamcv COMMAND --help print.
#pragma once

#include <string>

namespace zamcv {

const char* generalHelp();
// The help of one command, or null for a name that is not a command.
const char* commandHelp(const std::string& command);

}  // namespace zamcv
