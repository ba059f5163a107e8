// zamcv: the command line of ZamOpenCVTools. Picks the command, prints help,
// and turns failures into one line on standard error and an exit code.
#include "Commands.h"
#include "Help.h"
#include "InputError.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

int run(const std::vector<std::string>& args)
{
    using namespace zamcv;
    if (args.empty())
        throw InputError("missing command", "run zamcv --help for the commands");
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h") {
        std::cout << generalHelp();
        return 0;
    }
    const char* help = commandHelp(command);
    if (!help)
        throw InputError(command, "unknown command (run zamcv --help)");
    if (asksForHelp(rest)) {
        std::cout << help;
        return 0;
    }
    if (command == "track")
        return runTrack(parseTrackOptions(rest));
    if (command == "corners")
        return runCorners(parseCornersOptions(rest));
    return runMatch(parseMatchOptions(rest));
}

}  // namespace

int main(int argc, char** argv)
{
    // Failures are reported once, below; OpenCV's own log lines would add more.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zamcv::InputError& error) {
        std::cerr << error.what() << "\n";
        return 2;
    } catch (const cv::Exception& error) {
        std::cerr << "zamcv: OpenCV failed: " << error.err << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "zamcv: " << error.what() << "\n";
        return 1;
    }
}
