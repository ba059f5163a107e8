// Console: the diverted standard error and the tool's one-line messages.
#include "cli/Console.h"

#include "cli/Platform.h"

#include <opencv2/core/utils/logger.hpp>

namespace zamcv {

namespace {

std::FILE* messages = stderr;
bool quietRun = false;

void printLine(const std::string& line)
{
    std::fputs(("zamcv: " + line + "\n").c_str(), messages);
    std::fflush(messages);
}

}  // namespace

void silenceLibraries()
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // Read by OpenCV when it first loads FFmpeg; -8 is FFmpeg's quiet level.
    platform::setEnvironmentDefault("OPENCV_FFMPEG_LOGLEVEL", "-8");
    // libpng's default handlers and some OpenCV paths write to stderr directly.
    if (std::FILE* original = platform::divertStandardError())
        messages = original;
}

std::FILE* messageStream() { return messages; }

bool messagesGoToTerminal() { return platform::isTerminal(messages); }

void setQuiet(bool quiet) { quietRun = quiet; }

void printError(const std::string& message) { printLine(message); }

void printWarning(const std::string& message) { printLine("warning: " + message); }

void printNote(const std::string& message)
{
    if (!quietRun)
        printLine("note: " + message);
}

}  // namespace zamcv
