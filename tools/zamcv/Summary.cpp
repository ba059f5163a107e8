// Summary: the text and JSON forms of a tracking run's report.
#include "Summary.h"

#include <algorithm>
#include <iomanip>
#include <numeric>
#include <sstream>

namespace zamcv {

namespace {

// A count of zero or less gives 0 instead of a division, which matters for the callers that pass
// `frames - 1`: a run of one frame reports 0 ms of tracking.
double perFrame(double totalMs, int frames)
{
    return frames > 0 ? totalMs / frames : 0;
}

// The start value 0.0 makes accumulate add in double, so the sum cannot overflow an int on a long
// run.
double meanTracked(const TrackSummary& s)
{
    if (s.trackedPerFrame.empty())
        return 0;
    return std::accumulate(s.trackedPerFrame.begin(), s.trackedPerFrame.end(), 0.0) /
           static_cast<double>(s.trackedPerFrame.size());
}

std::string jsonString(const std::string& text)
{
    std::ostringstream out;
    out << '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (static_cast<unsigned char>(c) < 0x20)
            out << "\\u" << std::hex << std::setw(4) << std::setfill('0')
                << static_cast<int>(c) << std::dec;
        else
            out << c;
    }
    out << '"';
    return out.str();
}

}  // namespace

void printText(std::ostream& out, const TrackSummary& s)
{
    // The fixed format stays set on `out` after the return.
    out << std::fixed << std::setprecision(2);
    out << "input           " << s.input << " (" << s.width << "x" << s.height << ")\n";
    out << "frames          " << s.frames << "\n";
    out << "corners found   " << s.firstCorners << " in the first frame, " << s.cornersFound
        << " in " << s.detections << (s.detections == 1 ? " detection\n" : " detections\n");
    // Empty for a run of one frame, where minmax_element would return end iterators that must not
    // be dereferenced.
    if (!s.trackedPerFrame.empty()) {
        const auto [least, most] =
            std::minmax_element(s.trackedPerFrame.begin(), s.trackedPerFrame.end());
        out << "tracked/frame   mean " << meanTracked(s) << ", least " << *least << ", most "
            << *most << "\n";
    }
    out << "followed        " << s.survivors << " of " << s.firstCorners
        << " points from the first frame to the last\n";
    // Detection time is spread over every frame, not just those where a detection ran. Tracking is
    // divided by one less, as the first frame is not tracked: 90 ms over 10 frames is 10 ms.
    out << "time per frame  detection " << perFrame(s.detectMs, s.frames) << " ms, tracking "
        << perFrame(s.trackMs, s.frames - 1) << " ms\n";
    if (s.error)
        out << std::setprecision(3) << "tracking error  mean " << s.error->meanPx << " px, max "
            << s.error->maxPx << " px over " << s.error->points << " points\n";
}

void printJson(std::ostream& out, const TrackSummary& s)
{
    // Without std::fixed this means six significant digits, not six decimals.
    out << std::setprecision(6);
    out << "{\"input\": " << jsonString(s.input) << ", \"width\": " << s.width
        << ", \"height\": " << s.height << ", \"frames\": " << s.frames
        << ", \"first_corners\": " << s.firstCorners << ", \"corners_found\": " << s.cornersFound
        << ", \"detections\": " << s.detections << ", \"tracked_per_frame\": [";
    for (std::size_t i = 0; i < s.trackedPerFrame.size(); ++i)
        out << (i ? ", " : "") << s.trackedPerFrame[i];
    out << "], \"survivors\": " << s.survivors
        << ", \"detection_ms_per_frame\": " << perFrame(s.detectMs, s.frames)
        << ", \"tracking_ms_per_frame\": " << perFrame(s.trackMs, s.frames - 1);
    // Without a measured error the key is left out, not written as null.
    if (s.error)
        out << ", \"tracking_error_px\": {\"mean\": " << s.error->meanPx
            << ", \"max\": " << s.error->maxPx << ", \"points\": " << s.error->points << "}";
    out << "}\n";
}

}  // namespace zamcv
