// Progress: a one-line bar redrawn in place with a carriage return.
#include "Progress.h"

#include "Console.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zamcv {

namespace {

// Shorter sequences finish before a bar would be worth reading.
const int longInput = 20;
const int barWidth = 40;

}  // namespace

Progress::Progress(int total)
    : m_total(total), m_shown(total >= longInput && messagesGoToTerminal())
{
}

Progress::~Progress()
{
    if (m_shown)
        std::fprintf(messageStream(), "\r%*s\r", barWidth + 24, "");
}

void Progress::advance()
{
    ++m_done;
    if (!m_shown)
        return;
    const int done = std::min(m_done, m_total);
    const int filled = done * barWidth / m_total;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(barWidth - filled), '.');
    std::fprintf(messageStream(), "\r[%s] %d/%d frames", bar.c_str(), done, m_total);
    std::fflush(messageStream());
}

}  // namespace zamcv
