// Progress: a bar on standard error while a long sequence is tracked, shown
// only when standard error is a terminal.
#pragma once

namespace zamcv {

class Progress
{
public:
    // `total` frames are expected; 0 when unknown, which shows no bar.
    explicit Progress(int total);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Clears the bar.
    ~Progress();

    void advance();

private:
    int m_total;
    int m_done = 0;
    bool m_shown;
};

}  // namespace zamcv
