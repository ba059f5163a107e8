// Parse: the arguments after a command's name read into Options, by the
// entries of OptionTable that belong to the command.
#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zamcv {

// Whether the arguments after the command name, before any "--", ask for the
// command's help or the version.
bool asksForHelp(const std::vector<std::string>& args);
bool asksForVersion(const std::vector<std::string>& args);

// Options take their value as "--name value" or "--name=value"; "--" ends
// them. Throws UserError for an unknown option, a value out of its range, the
// wrong number of operands or a mix the command refuses.
Options parseOptions(const CommandEntry& command, const std::vector<std::string>& args);

}  // namespace zamcv
