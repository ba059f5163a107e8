// Preview: a window showing each annotated frame as the run makes it, at the
// source's pace, with keys to pause, step and end the run.
//
//   zamcv::preview::Preview preview(inputName, framesPerSecond,
//                                   [] { return zamcv::stopSignal() != 0; });
//   for (each frame) {
//       ...track and draw...
//       preview.show(annotated);
//       if (preview.stopAsked())
//           break;  // then finish every output, as at the end of the input
//   }
//
// Keys: space pauses and resumes, n shows the next frame while paused, q or
// Esc ends the run; closing the window ends it too. The window belongs to the
// thread that made the Preview; use it from that thread only.
//
// zamcv does not link this: it loads the module zamcv-preview for --show and
// holds the window as a Window (PreviewWindow.h).
#pragma once

#include "PreviewWindow.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace zamcv::preview {

// No window can be shown: there is no display, or it cannot be reached.
class PreviewUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Preview final : public Window
{
public:
    // Opens a window titled `title`, after checking that a display is there
    // (throws PreviewUnavailable, before highgui is touched, when not).
    // Frames are shown `framesPerSecond` apart; 0 shows each as it comes.
    // `interrupted` tells whether the run was asked to stop otherwise (a
    // signal); a paused window then stops waiting.
    Preview(std::string title, double framesPerSecond, std::function<bool()> interrupted);
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;
    ~Preview() override;

    // Shows `frame` (8-bit grey or BGR) once its time has come, scaled down
    // with its aspect kept where it is larger than the display's work area
    // (the screen less the panels the window manager keeps); while paused,
    // once a step, a resume or a stop is asked for. Shows nothing once a stop
    // was asked.
    void show(const cv::Mat& frame) override;

    // Whether q, Esc or closing the window asked the run to end.
    bool stopAsked() const override { return m_stop; }

private:
    typedef std::chrono::steady_clock Clock;

    void waitForTurn();
    void pollKeys(Clock::duration wait);
    const cv::Mat& fitted(const cv::Mat& frame);

    std::string m_title;
    cv::Size m_area;   // the display's work area; empty when not known
    cv::Mat m_scaled;  // the last frame scaled to fit it
    Clock::duration m_period;
    std::function<bool()> m_interrupted;
    Clock::time_point m_due;  // when the next frame may be shown
    bool m_paused = false;
    bool m_step = false;  // n pressed while paused: show one frame
    bool m_stop = false;
};

}  // namespace zamcv::preview
