// Progress: one line on standard error while a sequence is tracked (frames
// done, of how many when that is known, frames per second, time left), shown
// only when standard error is a terminal and the run is not quiet, and cleared
// when the run ends, however it ends.
#pragma once

#include <chrono>
#include <cstddef>

namespace zamcv {

class Progress
{
public:
    // `total` frames are expected; 0 when unknown. A quiet run shows nothing.
    Progress(int total, bool quiet);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Clears the line.
    ~Progress();

    void advance();

private:
    typedef std::chrono::steady_clock Clock;

    void show(double seconds);

    int m_total;
    int m_done = 0;
    bool m_shown;
    bool m_escapes = false;   // the console takes the erase-line code
    std::size_t m_width = 0;  // of the line shown, where spaces erase it
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_lastShown;
};

}  // namespace zamcv
