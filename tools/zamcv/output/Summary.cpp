// Summary: the text and JSON forms of a tracking run's report.
#include "output/Summary.h"

#include "detail/UserError.h"
#include "output/Json.h"

#include <algorithm>
#include <iomanip>
#include <numeric>

namespace zamcv {

namespace {

// A count of 0 or less gives 0 instead of a division by zero: callers pass frames - 1, which is 0
// for a run of one frame.
double average(double total, int count)
{
    return count > 0 ? total / count : 0;
}

double meanTracked(const TrackSummary& s)
{
    if (s.trackedPerFrame.empty())
        return 0;
    // Starting from 0.0 sums in double, so that a long run cannot overflow an int; counts of 10
    // and 11 give 10.5.
    return std::accumulate(s.trackedPerFrame.begin(), s.trackedPerFrame.end(), 0.0) /
           static_cast<double>(s.trackedPerFrame.size());
}

double framesPerSecond(const TrackSummary& s)
{
    // Taken over the whole run's time, not the detection and tracking times: 300 frames in 12 s
    // give 25.
    return s.totalSeconds > 0 ? s.frames / s.totalSeconds : 0;
}

double meanScore(const TrackSummary::Alignment& align)
{
    return align.scored > 0 ? align.scoreTotal / static_cast<double>(align.scored) : 0;
}

}  // namespace

void printText(std::ostream& out, const TrackSummary& s)
{
    // These settings stay on the stream. Lines that need another precision set it and then return
    // to 2, which the lines after them rely on; the caller's own format is not restored at the
    // end.
    out << std::fixed << std::setprecision(2);
    out << "input           " << shownName(s.input) << " (" << s.width << "x" << s.height << ")\n";
    out << "frames          " << s.frames;
    if (s.framesDropped > 0)
        out << ", " << s.framesDropped << " more dropped (tracking fell behind)";
    out << "\n";
    // Tests whether a limit was given, not its value, so a start of 0 still prints the range.
    if (s.start || s.duration || s.maxFrames)
        out << std::setprecision(3) << "range           " << s.firstTime << " s to " << s.lastTime
            << " s of the input\n"
            << std::setprecision(2);
    out << "corners found   " << s.firstCorners << " in the first frame, " << s.cornersFound
        << " in " << s.detections << (s.detections == 1 ? " detection\n" : " detections\n");
    // With no counts, minmax_element would return the end iterator, which must not be
    // dereferenced.
    if (!s.trackedPerFrame.empty()) {
        const auto [least, most] =
            std::minmax_element(s.trackedPerFrame.begin(), s.trackedPerFrame.end());
        out << "tracked/frame   mean " << meanTracked(s) << ", least " << *least << ", most "
            << *most << "\n";
    }
    out << "followed        " << s.survivors << " of " << s.firstCorners
        << " points from the first frame to the last\n";
    const auto sum = [](const std::vector<int>& counts) {
        return std::accumulate(counts.begin(), counts.end(), 0);
    };
    out << "ended           " << sum(s.lostPerFrame) << " lost (";
    // The default notation drops trailing zeros, so 0.5 prints as 0.5 and not 0.50; in it the
    // precision counts significant digits, not decimals. Fixed is set again for the numbers that
    // follow.
    if (s.fbCheckPx > 0)
        out << "checked at " << std::defaultfloat << s.fbCheckPx << std::fixed << " px";
    else
        out << "unchecked";
    out << "), " << sum(s.leftPerFrame) << " left the frame\n";
    if (s.align)
        out << std::setprecision(3) << "alignment       " << s.align->templatePx << "x"
            << s.align->templatePx << " patches, mean score " << meanScore(*s.align)
            << ", lowest kept " << s.align->minScore << "\n"
            << std::setprecision(2);
    // Tracking runs from one frame to the next, so five frames have four steps: 80 ms in total
    // prints as 20 ms.
    out << "time per frame  detection " << average(s.detectMs, s.frames) << " ms, tracking "
        << average(s.trackMs, s.frames - 1) << " ms\n";
    // The same total as in the line above, shared among detections instead of frames: 200 ms over
    // 100 frames and 5 detections is 2 ms per frame but 40 ms each.
    out << "detection       " << average(s.detectMs, s.detections) << " ms each\n";
    out << "run             " << s.totalSeconds << " s, " << framesPerSecond(s)
        << " frames per second\n";
    if (s.error)
        out << std::setprecision(3) << "tracking error  mean " << s.error->meanPx << " px, max "
            << s.error->maxPx << " px over " << s.error->points << " points\n";
}

// A null `state` leaves its key out, as do an empty output or tracks name and an unset error. The
// check, alignment and range keys are present in every object, with null for what was not set, so
// a reader must allow for both forms.
void printJson(std::ostream& out, const TrackSummary& s, const char* state)
{
    JsonObject json;
    json.add("version", jsonVersion)
        .add("command", "track")
        .addJson("inputs", jsonStrings(s.inputs));
    if (state)
        json.add("state", state);
    if (!s.output.empty())
        json.add("output", s.output);
    if (!s.tracks.empty())
        json.add("tracks_file", s.tracks);
    json.add("width", s.width)
        .add("height", s.height)
        .add("display_rotation", s.displayRotation)
        .add("rotation", s.rotation)
        .add("frames", s.frames)
        .add("frames_dropped", s.framesDropped)
        .add("truncated", s.truncated)
        .add("first_corners", s.firstCorners)
        .add("corners_found", s.cornersFound)
        .add("detections", s.detections)
        .addJson("detection_frames", jsonIntegers(s.detectionFrames))
        .addJson("tracked_per_frame", jsonIntegers(s.trackedPerFrame))
        .addJson("lost_per_frame", jsonIntegers(s.lostPerFrame))
        .addJson("left_per_frame", jsonIntegers(s.leftPerFrame))
        .add("survivors", s.survivors);
    // The same test as in printText(): a limit of 0 or less means unchecked, and is written as
    // null rather than as a number.
    if (s.fbCheckPx > 0)
        json.add("fb_check_px", s.fbCheckPx);
    else
        json.addJson("fb_check_px", "null");
    // The inner object is rendered to text first and inserted with addJson(), which takes finished
    // JSON; add() is for plain values.
    if (s.align)
        json.addJson("align", JsonObject()
                                  .add("template_px", s.align->templatePx)
                                  .add("min_score", s.align->minScore)
                                  .add("mean_score", meanScore(*s.align))
                                  .text());
    else
        json.addJson("align", "null");
    // Written even when no limit was given, unlike the text form's range line; first_time and
    // last_time then still tell what was covered.
    json.addJson("range",
                 JsonObject()
                     .addJson("start", s.start ? jsonNumber(*s.start) : "null")
                     .addJson("duration", s.duration ? jsonNumber(*s.duration) : "null")
                     .addJson("frames", s.maxFrames ? std::to_string(*s.maxFrames) : "null")
                     .add("first_time", s.firstTime)
                     .add("last_time", s.lastTime)
                     .text());
    // Both detection averages come from one total, by detection and by frame, and each is 0 when
    // its divisor is.
    json.add("seconds", s.totalSeconds)
        .add("frames_per_second", framesPerSecond(s))
        .add("detection_ms", average(s.detectMs, s.detections))
        .add("detection_ms_per_frame", average(s.detectMs, s.frames))
        .add("tracking_ms_per_frame", average(s.trackMs, s.frames - 1));
    if (s.error)
        json.addJson("tracking_error_px", JsonObject()
                                              .add("mean", s.error->meanPx)
                                              .add("max", s.error->maxPx)
                                              .add("points", s.error->points)
                                              .text());
    // The stream is touched only here, once the object is whole, so the format flags that
    // printText() leaves on a stream do not change the numbers.
    out << json.text() << "\n";
}

}  // namespace zamcv
