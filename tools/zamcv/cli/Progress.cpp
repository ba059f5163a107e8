// Progress: the line redrawn in place with a carriage return, a few times a
// second at most, and erased with the terminal's erase-line code; where the
// console takes no escape sequences, overwritten with spaces instead.
#include "cli/Progress.h"

#include "cli/Console.h"
#include "detail/Terminal.h"

#include <opencv2/core.hpp>

#include <cstdio>
#include <string>

namespace zamcv {

namespace {

const std::chrono::milliseconds redrawEvery(100);
const char* const eraseLine = "\r\033[K";

// The text written over a line `width` characters long.
std::string blanked(std::size_t width)
{
    return "\r" + std::string(width, ' ') + "\r";
}

}  // namespace

Progress::Progress(int total, bool quiet)
    : m_total(total),
      m_shown(!quiet && messagesGoToTerminal())
{
    if (m_shown)
        m_escapes = platform::enableEscapeSequences(messageStream());
}

Progress::~Progress()
{
    if (!m_shown)
        return;
    std::fputs(m_escapes ? eraseLine : blanked(m_width).c_str(), messageStream());
    std::fflush(messageStream());
}

void Progress::advance()
{
    ++m_done;
    if (!m_shown)
        return;
    const Clock::time_point now = Clock::now();
    if (m_done > 1 && now - m_lastShown < redrawEvery)
        return;
    m_lastShown = now;
    show(std::chrono::duration<double>(now - m_start).count());
}

void Progress::show(double seconds)
{
    const double fps = seconds > 0 ? m_done / seconds : 0;
    std::string line = std::to_string(m_done);
    if (m_total > 0)
        line += " of " + std::to_string(m_total);
    line += " frames, " + cv::format("%.1f", fps) + " fps";
    if (m_total > m_done && fps > 0)
        line += cv::format(", %.0f s left", (m_total - m_done) / fps);
    if (m_escapes) {
        line = eraseLine + line;
    } else {
        // Spaces cover what is left of a longer line before.
        const std::size_t width = line.size();
        line = "\r" + line + std::string(m_width > width ? m_width - width : 0, ' ');
        m_width = width;
    }
    std::fputs(line.c_str(), messageStream());
    std::fflush(messageStream());
}

}  // namespace zamcv
