// CommandLine: what a zamcv command line asks for, read with the command
// table: the general help, a command's help, the versions, or a command to
// run with its parsed options. main acts on it; the fuzz target reads command
// lines through the same steps.
#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zamcv {

struct Request
{
    enum Kind
    {
        showGeneralHelp,
        showCommandHelp,
        showVersion,
        runCommand,
    };
    Kind kind = runCommand;
    const CommandEntry* command = nullptr;  // of showCommandHelp and runCommand
    Options options;                        // of runCommand
};

// The request of the arguments after the program's name. "zamcv help COMMAND"
// is "zamcv COMMAND --help". Throws UserError for a missing or unknown command
// and for options the command refuses.
Request readCommandLine(std::vector<std::string> args);

}  // namespace zamcv
