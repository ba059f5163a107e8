// CommandLine: the general words first (--version, help, --help), then the
// command and its own.
#include "commands/CommandLine.h"

#include "cli/Parse.h"
#include "commands/Commands.h"
#include "detail/UserError.h"

namespace zamcv {

namespace {

// Fields that a kind has no use for keep their defaults: a general help or version request leaves
// command null.
Request request(Request::Kind kind, const CommandEntry* command = nullptr, Options options = {})
{
    Request made;
    made.kind = kind;
    made.command = command;
    made.options = std::move(options);
    return made;
}

}  // namespace

Request readCommandLine(std::vector<std::string> args)
{
    if (args.empty())
        throw UserError("missing command", "run zamcv --help for the commands");
    if (args.front() == "--version")
        return request(Request::showVersion);
    // "help corners" is rewritten as "corners --help" and goes on through the lookup below, so an
    // unknown name gets the same error either way. Words after the second are dropped.
    if (args.front() == "help") {
        if (args.size() == 1)
            args.front() = "--help";
        else
            args = {args[1], "--help"};
    }
    if (args.front() == "--help" || args.front() == "-h")
        return request(Request::showGeneralHelp);
    const CommandEntry* command = findCommand(args.front());
    if (!command)
        throw UserError(args.front(), "unknown command (run zamcv --help)");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before parseOptions runs, so a line whose options would be refused still
    // gets its help. Where both are asked for, help wins over the version.
    if (asksForHelp(rest))
        return request(Request::showCommandHelp, command);
    if (asksForVersion(rest))
        return request(Request::showVersion);
    return request(Request::runCommand, command, parseOptions(*command, rest));
}

}  // namespace zamcv
