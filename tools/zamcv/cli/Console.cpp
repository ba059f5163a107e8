// Console: the diverted standard error and the tool's one-line messages.
#include "cli/Console.h"

#include "cli/Process.h"
#include "detail/LastWords.h"
#include "detail/Terminal.h"

#include "detail/UserError.h"

#include <opencv2/core/utils/logger.hpp>

#include <iostream>
#include <streambuf>

namespace zamcv {

namespace {

std::FILE* messages = stderr;
bool quietRun = false;

void printLine(const std::string& line)
{
    platform::writeText(messages, "zamcv: " + escapeControls(line) + "\n");
    std::fflush(messages);
}

// Standard output for a console that takes text through platform::writeText:
// whole lines, so that no character is split between two writes.
class ConsoleLines : public std::streambuf
{
public:
    ConsoleLines()
        : m_original(std::cout.rdbuf(this))
    {
    }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    ~ConsoleLines() override
    {
        sync();
        std::cout.rdbuf(m_original);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        m_pending += traits_type::to_char_type(c);
        if (m_pending.back() == '\n' && sync() != 0)
            return traits_type::eof();
        return c;
    }

    int sync() override
    {
        const bool written = platform::writeText(stdout, m_pending);
        m_pending.clear();
        return written ? 0 : -1;
    }

private:
    std::streambuf* m_original;
    std::string m_pending;
};

}  // namespace

void silenceLibraries()
{
    // First: a closed standard descriptor would otherwise be taken by the
    // diversion below, and the tool's messages would land on standard output.
    platform::openClosedStandardDescriptors();
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // Read by OpenCV when it first loads FFmpeg; -8 is FFmpeg's quiet level.
    platform::setEnvironmentDefault("OPENCV_FFMPEG_LOGLEVEL", "-8");
    // libpng's default handlers and some OpenCV paths write to stderr directly.
    if (std::FILE* original = platform::divertStandardError())
        messages = original;
    installLastWords(platform::descriptorOf(messages));
}

void routeStandardOutput()
{
    if (platform::isConsole(stdout))
        static ConsoleLines lines;
    else
        platform::setBinaryMode(stdout);
}

std::FILE* messageStream()
{
    return messages;
}

bool messagesGoToTerminal()
{
    return platform::isTerminal(messages);
}

void setQuiet(bool quiet)
{
    quietRun = quiet;
}

void printError(const std::string& message)
{
    printLine(message);
}

void printWarning(const std::string& message)
{
    printLine("warning: " + message);
}

void printNote(const std::string& message)
{
    if (!quietRun)
        printLine("note: " + message);
}

}  // namespace zamcv
