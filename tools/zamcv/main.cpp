// zamcv: the command line of ZamOpenCVTools. Picks the command, prints help or
// the version, and turns failures into one line on standard error and an exit
// code: 2 for bad input, 1 for the tool's own faults, 128 + N for signal N.
#include "commands/Commands.h"
#include "cli/Console.h"
#include "cli/Help.h"
#include "cli/UserError.h"
#include "cli/Signals.h"
#include "Version.h"

#include <opencv2/core.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

void printVersion()
{
    std::cout << "zamcv " ZAMCV_VERSION "\n"
              << "ZamOpenCVTools " ZAMCV_LIBRARY_VERSION "\n"
              << "OpenCV " << cv::getVersionString() << "\n";
}

// The parsed options, after telling the console whether notes are wanted.
template <class Options>
const Options& quietened(const Options& options)
{
    zamcv::setQuiet(options.quiet);
    return options;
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
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h") {
        std::cout << generalHelp();
        return 0;
    }
    const char* help = commandHelp(command);
    if (!help)
        throw UserError(command, "unknown command (run zamcv --help)");
    if (asksForHelp(rest)) {
        std::cout << help;
        return 0;
    }
    if (asksForVersion(rest)) {
        printVersion();
        return 0;
    }
    if (command == "track")
        return runTrack(quietened(parseTrackOptions(rest)));
    if (command == "corners")
        return runCorners(quietened(parseCornersOptions(rest)));
    return runMatch(quietened(parseMatchOptions(rest)));
}

}  // namespace

int main(int argc, char** argv)
{
    zamcv::silenceLibraries();
    zamcv::installStopHandlers();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zamcv::UserError& error) {
        zamcv::printError(error.what());
        return 2;
    } catch (const zamcv::Interrupted& stop) {
        zamcv::printError(stop.what());
        return stop.exitCode();
    } catch (const cv::Exception& error) {
        zamcv::printError("OpenCV failed: " + error.err);
        return 1;
    } catch (const std::exception& error) {
        zamcv::printError(error.what());
        return 1;
    }
}
