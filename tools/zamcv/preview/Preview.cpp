// Preview: the display check, the window, and the pacing and keys of show().
#include "Preview.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zamcv::preview {

namespace {

// How often a paused window looks at its keys and at `interrupted`.
const std::chrono::milliseconds pausedPoll(30);

const int escapeKey = 27;

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The work area of the first screen: the window manager's _NET_WORKAREA
// (the screen less its panels), else the whole screen.
cv::Size workAreaOf(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    cv::Size area(screen->width_in_pixels, screen->height_in_pixels);
    const char name[] = "_NET_WORKAREA";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        // x, y, width and height of the first desktop's area.
        if (property && property->format == 32 && xcb_get_property_value_length(property) >= 16) {
            const auto* values =
                static_cast<const std::uint32_t*>(xcb_get_property_value(property));
            if (values[2] > 0 && values[3] > 0)
                area = cv::Size(static_cast<int>(std::min<std::uint32_t>(values[2], 1u << 20)),
                                static_cast<int>(std::min<std::uint32_t>(values[3], 1u << 20)));
        }
        std::free(property);
    }
    std::free(atom);
    return area;
}

// highgui's toolkit ends the process when it cannot reach the display, so the
// display is tried first on its own; its work area is read there. A Wayland
// display is left to the toolkit, and its area is not known (empty).
cv::Size checkDisplay()
{
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        throw PreviewUnavailable(
            "cannot show a window: neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (!isSet("DISPLAY"))
        return {};
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    const cv::Size area = reached ? workAreaOf(connection) : cv::Size();
    xcb_disconnect(connection);
    if (!reached)
        throw PreviewUnavailable(std::string("cannot show a window: cannot open display ") +
                                 std::getenv("DISPLAY"));
    return area;
}

}  // namespace

Preview::Preview(std::string title, double framesPerSecond, std::function<bool()> interrupted)
    : m_title(std::move(title)),
      m_period(framesPerSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(1 / framesPerSecond))
                                   : Clock::duration::zero()),
      m_interrupted(std::move(interrupted)),
      m_due(Clock::now())
{
    m_area = checkDisplay();
    // highgui's toolkit (Qt) would print its warnings on standard error.
    ::setenv("QT_LOGGING_RULES", "*=false", 0);
    try {
        // No toolbar or status bar: the window shows the frame alone.
        cv::namedWindow(m_title, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    } catch (const cv::Exception& error) {
        throw PreviewUnavailable("cannot show a window: " + error.err);
    }
}

Preview::~Preview()
{
    try {
        if (!m_stop || cv::getWindowProperty(m_title, cv::WND_PROP_VISIBLE) >= 1)
            cv::destroyWindow(m_title);
        cv::waitKey(1);
    } catch (const cv::Exception&) {
        // The window is gone already.
    }
}

void Preview::show(const cv::Mat& frame)
{
    waitForTurn();
    if (m_stop || m_interrupted())
        return;
    cv::imshow(m_title, fitted(frame));
    // The next frame is due a period after this one was due, or after it was
    // shown when that was late: a run that fell behind never hurries.
    m_due = std::max(m_due, Clock::now()) + m_period;
    pollKeys(std::chrono::milliseconds(1));  // paints the frame
}

// The frame scaled down, its aspect kept, to fit the work area; as it is when
// it fits, or when the area is not known.
const cv::Mat& Preview::fitted(const cv::Mat& frame)
{
    if (m_area.empty() || (frame.cols <= m_area.width && frame.rows <= m_area.height))
        return frame;
    const double scale = std::min(static_cast<double>(m_area.width) / frame.cols,
                                  static_cast<double>(m_area.height) / frame.rows);
    const cv::Size size(std::max(1, static_cast<int>(frame.cols * scale)),
                        std::max(1, static_cast<int>(frame.rows * scale)));
    cv::resize(frame, m_scaled, size, 0, 0, cv::INTER_AREA);
    return m_scaled;
}

void Preview::waitForTurn()
{
    while (!m_stop && !m_interrupted()) {
        const Clock::duration left = m_due - Clock::now();
        if (m_paused && !m_step)
            pollKeys(pausedPoll);
        else if (left > Clock::duration::zero())
            pollKeys(std::min<Clock::duration>(left, pausedPoll));
        else
            break;
    }
    m_step = false;
}

void Preview::pollKeys(Clock::duration wait)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    const int key = cv::waitKey(std::max(1, static_cast<int>(milliseconds)));
    if (key == ' ') {
        m_paused = !m_paused;
        m_due = Clock::now();  // resuming shows the next frame at once
    } else if (key == 'n' && m_paused) {
        m_step = true;
    } else if (key == 'q' || key == escapeKey) {
        m_stop = true;
    }
    if (cv::getWindowProperty(m_title, cv::WND_PROP_VISIBLE) < 1)
        m_stop = true;  // closed
}

}  // namespace zamcv::preview
