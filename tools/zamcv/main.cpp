// zamcv: the command line of ZamOpenCVTools. Picks the command from the
// command table, prints help or the version, and turns failures into one line
// on standard error and an exit code: 2 for bad input, 1 for the tool's own
// faults, 128 + N for signal N (3 when some of many inputs failed).
#include "FfmpegVersion.h"
#include "Version.h"
#include "cli/Console.h"
#include "cli/Failure.h"
#include "cli/Help.h"
#include "cli/Process.h"
#include "cli/Signals.h"
#include "cli/Threads.h"
#include "commands/CommandLine.h"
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

int run(const std::vector<std::string>& args)
{
    using namespace zamcv;
    const Request request = readCommandLine(args);
    switch (request.kind) {
    case Request::showGeneralHelp:
        std::cout << generalHelp(commandTable());
        return 0;
    case Request::showCommandHelp:
        std::cout << commandHelp(*request.command);
        return 0;
    case Request::showVersion:
        printVersion();
        return 0;
    case Request::runCommand:
        break;
    }
    setQuiet(request.options.quiet);
    // zamcv track plans its own threads, for each run (TrackRun).
    if (request.command->bit != trackCommand)
        fitThreads(0);
    setMaxPixels(request.options.maxPixels);
    return request.command->run(request.options);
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
