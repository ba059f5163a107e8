// zamcv: the command line of ZamOpenCVTools. Picks the command from the
// command table, prints help or the version, and turns failures into one line
// on standard error and an exit code: 2 for bad input, 1 for the tool's own
// faults, 128 + N for signal N (3 when some of many inputs failed).
#include "FfmpegVersion.h"
#include "Version.h"
#include "cli/Console.h"
#include "cli/Failure.h"
#include "cli/Help.h"
#include "cli/Parse.h"
#include "cli/Process.h"
#include "cli/Signals.h"
#include "cli/Threads.h"
#include "commands/Commands.h"
#include "detail/UserError.h"
#include "input/PixelLimit.h"
#include "output/StandardOutput.h"

#include <opencv2/core.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

void printVersion()
{
    std::cout << "zamcv " ZAMCV_VERSION "\n"
              << "ZamOpenCVTools " ZAMCV_LIBRARY_VERSION "\n"
              << "OpenCV " << cv::getVersionString() << "\n"
              << zamcv::video::ffmpegVersion() << "\n";
}

int run(std::vector<std::string> args)
{
    using namespace zamcv;
    if (args.empty())
        throw UserError("missing command", "run zamcv --help for the commands");
    if (args.front() == "--version") {
        printVersion();
        return 0;
    }
    // "zamcv help COMMAND" is "zamcv COMMAND --help".
    if (args.front() == "help") {
        if (args.size() == 1)
            args.front() = "--help";
        else
            args = {args[1], "--help"};
    }
    if (args.front() == "--help" || args.front() == "-h") {
        std::cout << generalHelp(commandTable());
        return 0;
    }
    const CommandEntry* command = findCommand(args.front());
    if (!command)
        throw UserError(args.front(), "unknown command (run zamcv --help)");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (asksForHelp(rest)) {
        std::cout << commandHelp(*command);
        return 0;
    }
    if (asksForVersion(rest)) {
        printVersion();
        return 0;
    }
    const Options options = parseOptions(*command, rest);
    setQuiet(options.quiet);
    // zamcv track plans its own threads, for each run (TrackRun).
    if (command->bit != trackCommand)
        fitThreads(0);
    setMaxPixels(options.maxPixels);
    return command->run(options);
}

}  // namespace

int main(int argc, char** argv)
{
    zamcv::silenceLibraries();
    zamcv::routeStandardOutput();
    zamcv::installStopHandlers();
    try {
        const int code = run(zamcv::platform::arguments(argc, argv));
        zamcv::finishStandardOutput();
        return code;
    } catch (...) {
        const zamcv::Failure failure = zamcv::currentFailure();
        zamcv::printError(failure.message);
        return failure.exitCode;
    }
}
