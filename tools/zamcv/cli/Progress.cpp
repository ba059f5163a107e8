// Progress: the line redrawn in place with a carriage return, a few times a
// second at most, and erased with the terminal's erase-line code.
#include "cli/Progress.h"

#include "cli/Console.h"

#include <cstdio>

namespace zamcv {

namespace {

const std::chrono::milliseconds redrawEvery(100);
const char* const eraseLine = "\r\033[K";

}  // namespace

Progress::Progress(int total, bool quiet)
    : m_total(total), m_shown(!quiet && messagesGoToTerminal())
{
}

Progress::~Progress()
{
    if (!m_shown)
        return;
    std::fputs(eraseLine, messageStream());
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

void Progress::show(double seconds) const
{
    const double fps = seconds > 0 ? m_done / seconds : 0;
    std::fprintf(messageStream(), "%s%d", eraseLine, m_done);
    if (m_total > 0)
        std::fprintf(messageStream(), " of %d", m_total);
    std::fprintf(messageStream(), " frames, %.1f fps", fps);
    if (m_total > m_done && fps > 0)
        std::fprintf(messageStream(), ", %.0f s left", (m_total - m_done) / fps);
    std::fflush(messageStream());
}

}  // namespace zamcv
