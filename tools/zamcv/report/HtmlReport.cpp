// HtmlReport: the report page of a run: its facts, then one inline SVG chart
// per question a user asks of it, then the key frames.
#include "Html.h"
#include "RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zamcv::report {

namespace {

// Fetches nothing but data: images; the one inline script only records in the
// root element whether the page loaded and what went wrong, so that a headless
// browser's DOM shows it.
const char* const head = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'">
<script>(function(){var d=document.documentElement,e=[];
function note(m){e.push(m);d.setAttribute('data-errors',e.join('\n'))}
addEventListener('error',function(v){note(v.message||'cannot load '+v.target.tagName)},true);
document.addEventListener('securitypolicyviolation',function(v){note('blocked '+v.blockedURI)});
addEventListener('load',function(){d.setAttribute('data-status','loaded')})})()</script>
<style>
body{font:14px/1.4 sans-serif;margin:1em auto;max-width:820px;color:#222}
h2{font-size:1.1em;margin:1.4em 0 .3em}
td{padding:0 1em 0 0;vertical-align:top}
svg{width:100%;height:auto;background:#fafafa}
.axis{font-size:11px;fill:#555}
.key span{display:inline-block;width:.8em;height:.8em;margin:0 .3em 0 1em}
img{max-width:100%}
</style>
)";

// The plot area inside each chart's viewBox.
const double chartWidth = 800, chartHeight = 200;
// Edges in viewBox units, where y grows downwards, so bottom is the larger number. The 48 units on
// the left hold the value labels and the 20 below hold the x labels.
const double left = 48, right = 792, top = 8, bottom = 180;

// One line of a chart, with one value per x position. The name and colour go into the markup
// unescaped and are not owned, so they should stay string literals.
struct Series
{
    const char* name;
    const char* colour;
    std::vector<double> values;
};

// A coordinate with one decimal at most.
std::string coordinate(double value)
{
    // Rounding comes first, then a trailing ".0" is dropped: 419.96 prints as "420.0" and becomes
    // "420". Callers must keep values that are not finite out, as "nan" would spoil the path data.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0)
        out.resize(out.size() - 2);
    return out;
}

// The top of the scale shared by the given series. It is 1 when nothing positive and finite is
// found, which keeps yOf from dividing by zero and puts zeros on the base line.
double largest(const std::vector<Series>& series)
{
    double most = 0;
    for (const Series& one : series)
        for (double value : one.values)
            if (std::isfinite(value))
                most = std::max(most, value);
    return most > 0 ? most : 1;
}

// Spreads indices so that the first lies on the left edge and the last on the right: index 1 of 3
// gives 48 + 744 / 2 = 420. A single value goes to the middle, since count - 1 would be a zero
// divisor.
double xOf(std::size_t index, std::size_t count)
{
    return count > 1
               ? left + (right - left) * static_cast<double>(index) / static_cast<double>(count - 1)
               : (left + right) / 2;
}

// Maps 0 to the axis at 180 and `most` to 8, so half of `most` lands at 94. `most` must be
// positive, as largest guarantees.
double yOf(double value, double most)
{
    return bottom - (bottom - top) * value / most;
}

// The opening tag and the axes of a chart of `count` values against `xKind`,
// labelled from `firstX` at the left to `lastX` at the right, 0 to `most` up.
void openChart(std::ostream& out, const char* id, const char* xKind, std::size_t count,
               const std::string& firstX, const std::string& lastX, double most)
{
    // The svg element is left open: the caller appends its paths and then writes the closing tag.
    // It must scale those paths with the same `most`, or the label at the top would not match
    // them.
    out << "<svg id=\"" << id << "\" class=\"chart\" data-x=\"" << xKind << "\" data-points=\""
        << count << "\" viewBox=\"0 0 " << chartWidth << ' ' << chartHeight << "\">"
        << "<path d=\"M" << left << ' ' << top << "V" << bottom << "H" << right
        << "\" fill=\"none\" stroke=\"#999\"/>"
        << "<text class=\"axis\" x=\"" << left - 4 << "\" y=\"" << top + 8
        << "\" text-anchor=\"end\">" << shortNumber(most) << "</text>"
        << "<text class=\"axis\" x=\"" << left - 4 << "\" y=\"" << bottom
        << "\" text-anchor=\"end\">0</text>";
    // An empty chart keeps its axes and value labels but gets no x labels, as there is no first or
    // last position to name.
    if (count > 0)
        out << "<text class=\"axis\" x=\"" << left << "\" y=\"" << bottom + 14 << "\">" << firstX
            << "</text><text class=\"axis\" x=\"" << right << "\" y=\"" << bottom + 14
            << "\" text-anchor=\"end\">" << lastX << "</text>";
}

// One line through the finite values; a value that is not finite breaks it.
std::string linePath(const std::vector<double>& values, double most)
{
    std::string path;
    std::size_t run = 0;  // points in the current piece
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            run = 0;
            continue;
        }
        // A point with no finite neighbour would be a bare move, which strokes nothing. For 3,
        // NaN, 5 both points are alone, and the path is two moves, each followed by h0. This
        // relies on the caller setting stroke-linecap to round.
        const bool alone = run == 0 && (i + 1 == values.size() || !std::isfinite(values[i + 1]));
        path += run == 0 ? 'M' : 'L';
        path += coordinate(xOf(i, values.size())) + ' ' + coordinate(yOf(values[i], most));
        if (alone)
            path += "h0";  // a dot, drawn by the round cap
        ++run;
    }
    return path;
}

void writeKey(std::ostream& out, const std::vector<Series>& series)
{
    out << "<div class=\"key\">";
    for (const Series& one : series)
        out << "<span style=\"background:" << one.colour << "\"></span>" << one.name;
    out << "</div>\n";
}

// Lines over frames 0 ... n-1, with `marks` (frame indices) as vertical rules.
void lineChart(std::ostream& out, const char* id, const std::vector<Series>& series,
               const std::vector<int>& marks = {})
{
    // The first series stands for all of them: the list must not be empty, and its series should
    // be equally long, or their points would not line up with the labels and marks.
    const std::size_t count = series.front().values.size();
    const double most = largest(series);
    // With no frames, count - 1 would wrap round to a huge unsigned number, so the label falls
    // back to 0.
    openChart(out, id, "frame", count, "0", std::to_string(count ? count - 1 : 0), most);
    // The rules are written before the lines because SVG paints in document order, so the data
    // stays on top.
    if (!marks.empty()) {
        out << "<path data-marks=\"" << marks.size() << "\" stroke=\"#cce\" d=\"";
        for (int frame : marks)
            out << 'M' << coordinate(xOf(frame, count)) << ' ' << top << 'V' << bottom;
        out << "\"/>";
    }
    for (const Series& one : series)
        out << "<path fill=\"none\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke=\""
            << one.colour << "\" data-points=\"" << one.values.size() << "\" d=\""
            << linePath(one.values, most) << "\"/>";
    out << "</svg>\n";
    writeKey(out, series);
}

// One bar per value, labelled `firstX` ... `lastX`.
void barChart(std::ostream& out, const char* id, const char* xKind,
              const std::vector<double>& values, const std::string& firstX,
              const std::string& lastX)
{
    // Wrapping the values in a nameless series reuses the rules of largest for empty and
    // non-finite input.
    const double most = largest({{"", "", values}});
    openChart(out, id, xKind, values.size(), firstX, lastX, most);
    // Each value gets an equal slot: 20 bins get 744 / 20 = 37.2 units each, and a bar fills 90%
    // of that. The lower limit of 1 avoids dividing by zero when there are no values.
    const double width =
        (right - left) / static_cast<double>(std::max<std::size_t>(values.size(), 1));
    out << "<path fill=\"#48a\" d=\"";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = left + width * static_cast<double>(i);
        // Zero, negative and NaN values fail this test and leave their slot blank. The minimum
        // width of 0.5 keeps bars visible once there are more than about 1300 of them.
        if (values[i] > 0)
            out << 'M' << coordinate(x) << ' ' << coordinate(bottom) << 'h'
                << coordinate(std::max(width * 0.9, 0.5)) << 'V' << coordinate(yOf(values[i], most))
                << 'H' << coordinate(x) << 'z';
    }
    out << "\"/></svg>\n";
}

// Reads one member out of each frame, in frame order, through a pointer to member, so int counts
// and double times share one path. NaN passes through and later shows as a gap in the line.
template <typename Field>
std::vector<double> perFrame(const RunReport& run, Field field)
{
    std::vector<double> values;
    values.reserve(run.frames.size());
    for (const FrameRecord& frame : run.frames)
        values.push_back(static_cast<double>(frame.*field));
    return values;
}

void writeFacts(std::ostream& out, const RunReport& run)
{
    std::string inputs;
    // Each name is escaped before joining, so that the line breaks between them remain markup.
    for (const std::string& input : run.inputs)
        inputs += (inputs.empty() ? "" : "<br>") + htmlText(input);
    // Kept as a double so that the rate needs no guard: an unmeasured total time gives NaN and a
    // zero one gives infinity or NaN, and shortNumber prints "n/a" for these.
    const double frames = static_cast<double>(run.frames.size());
    out << "<h1>Tracking report</h1>\n<table id=\"run\">"
        << "<tr><td>Inputs</td><td>" << inputs << "</td></tr>"
        << "<tr><td>Frames</td><td>" << run.frames.size() << " of " << run.width << "&times;"
        << run.height << "</td></tr>"
        << "<tr><td>Time</td><td>" << shortNumber(run.totalSeconds) << " s</td></tr>"
        << "<tr><td>Rate</td><td>" << shortNumber(frames / run.totalSeconds)
        << " frames/s</td></tr>"
        << "<tr><td>Tracks</td><td>" << run.trackLengths.size() << "</td></tr>";
    for (const auto& [name, value] : run.settings)
        out << "<tr><td>" << htmlText(name) << "</td><td>" << htmlText(value) << "</td></tr>";
    out << "</table>\n";
}

void writePoints(std::ostream& out, const RunReport& run)
{
    // Positions in run.frames, the same indices the chart's x axis uses, so each rule falls on its
    // frame's points.
    std::vector<int> detections;
    for (std::size_t i = 0; i < run.frames.size(); ++i)
        if (run.frames[i].detected)
            detections.push_back(static_cast<int>(i));
    out << "<h2>Points per frame</h2>\n";
    lineChart(out, "points",
              {{"tracked", "#2a7", perFrame(run, &FrameRecord::tracked)},
               {"lost", "#d33", perFrame(run, &FrameRecord::lost)},
               {"left", "#e90", perFrame(run, &FrameRecord::left)},
               {"new", "#36c", perFrame(run, &FrameRecord::added)}},
              detections);
    out << "<p>Corner detection ran on " << detections.size() << " frames (vertical rules).</p>\n";
}

// Survival: tracks followed for at least N frames; histogram: exactly N; for
// N = 1 ... the number of frames.
void writeTracks(std::ostream& out, const RunReport& run)
{
    const std::size_t frames = run.frames.size();
    std::vector<double> exactly(frames, 0);
    // Length N is counted at index N - 1. Lengths beyond the number of frames go into the last
    // slot, and those below 1 are skipped, which also keeps a negative int from turning into a
    // huge unsigned index.
    for (int length : run.trackLengths)
        if (frames > 0 && length > 0)
            ++exactly[std::min<std::size_t>(length, frames) - 1];
    std::vector<double> atLeast(frames, 0);
    double running = 0;
    // Sums from the longest length down, so each entry holds its own count plus those of the
    // longer lengths: 2, 0, 1 becomes 3, 1, 1. The decrement inside the condition lets the
    // unsigned index stop after 0.
    for (std::size_t n = frames; n-- > 0;)
        atLeast[n] = running += exactly[n];
    const std::string last = std::to_string(frames);
    const double tracks = largest({{"", "", atLeast}});
    out << "<h2>Track survival: tracks followed for at least N frames</h2>\n";
    openChart(out, "survival", "length", frames, "1", last, tracks);
    out << "<path fill=\"none\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke=\"#2a7\" d=\""
        << linePath(atLeast, tracks) << "\"/></svg>\n"
        << "<h2>Track lengths (frames)</h2>\n";
    barChart(out, "lengths", "length", exactly, "1", last);
}

// Sorts the errors into equal bins from 0 to the largest finite one. It takes two passes, because
// the bin width depends on that maximum.
void writeFbErrors(std::ostream& out, const std::vector<double>& errors)
{
    const int binCount = 20;
    double most = 0;
    std::size_t notFinite = 0;
    for (double error : errors) {
        if (std::isfinite(error))
            most = std::max(most, error);
        else
            ++notFinite;
    }
    // If no error is above zero the width is 1, which avoids a division by zero and puts zero
    // errors in the first bin.
    const double binWidth = most > 0 ? most / binCount : 1;
    std::vector<double> bins(binCount, 0);
    // With a maximum of 4 the bins are 0.2 wide, so 1.1 falls in bin 5. The maximum itself divides
    // to about 20, one past the end, and the clamp returns it to bin 19. Values that are not
    // finite must be skipped before the cast to int, which is undefined for them.
    for (double error : errors)
        if (std::isfinite(error))
            ++bins[std::clamp(static_cast<int>(error / binWidth), 0, binCount - 1)];
    out << "<h2>Forward-backward error (px) of " << errors.size() << " tracked steps</h2>\n";
    barChart(out, "fb-error", "px", bins, "0", shortNumber(most));
    // The heading counts these steps too, so this line accounts for the difference between its
    // number and the sum of the bars.
    if (notFinite > 0)
        out << "<p>" << notFinite << " steps had no finite error.</p>\n";
}

void writeKeyFrames(std::ostream& out, const std::vector<KeyFrame>& keyFrames)
{
    out << "<h2>Key frames</h2>\n";
    // The images are embedded in the page, so its size grows with them by about a third more than
    // the JPEG bytes. Frame numbers start at 0, like the labels of the charts over frames.
    for (const KeyFrame& key : keyFrames)
        out << "<figure><img alt=\"frame " << key.frame << "\" src=\""
            << dataUrl("image/jpeg", key.jpeg) << "\"><figcaption>Frame " << key.frame << ": "
            << htmlText(key.caption) << "</figcaption></figure>\n";
}

}  // namespace

// Writes the page front to back in one pass. The constant `head` ends inside the head element, so
// the title must come next and close it before a section is written. Sections whose data was not
// recorded are left out along with their headings.
void writeHtml(std::ostream& out, const RunReport& run)
{
    std::string title = "zamcv report";
    if (!run.inputs.empty())
        title += ": " + run.inputs.front();
    out << head << "<title>" << htmlText(title) << "</title></head><body>\n";
    writeFacts(out, run);
    writePoints(out, run);
    writeTracks(out, run);
    if (!run.fbErrorsPx.empty())
        writeFbErrors(out, run.fbErrorsPx);
    // One measured frame is enough to show the chart, and frames without a value become gaps in
    // its line.
    const auto measured = [](const FrameRecord& frame) { return std::isfinite(frame.trueErrorPx); };
    if (std::any_of(run.frames.begin(), run.frames.end(), measured)) {
        out << "<h2>True error per frame (px)</h2>\n";
        lineChart(out, "true-error",
                  {{"mean distance from the true motion", "#a3c",
                    perFrame(run, &FrameRecord::trueErrorPx)}});
    }
    // The mean alone decides whether both score lines are drawn, so a record that sets only the
    // lowest score would not bring up the chart.
    const auto scored = [](const FrameRecord& frame) { return std::isfinite(frame.meanScore); };
    if (std::any_of(run.frames.begin(), run.frames.end(), scored)) {
        out << "<h2>Alignment score per frame (correlation)</h2>\n";
        lineChart(out, "score",
                  {{"mean", "#2a7", perFrame(run, &FrameRecord::meanScore)},
                   {"lowest", "#d33", perFrame(run, &FrameRecord::lowestScore)}});
    }
    if (!run.keyFrames.empty())
        writeKeyFrames(out, run.keyFrames);
    // Written without a check: if no time was measured, the chart still appears with axes and key
    // but no lines.
    out << "<h2>Time per frame (ms)</h2>\n";
    lineChart(out, "time",
              {{"reading", "#36c", perFrame(run, &FrameRecord::readMs)},
               {"tracking", "#2a7", perFrame(run, &FrameRecord::trackMs)},
               {"drawing", "#e90", perFrame(run, &FrameRecord::drawMs)},
               {"writing", "#d33", perFrame(run, &FrameRecord::writeMs)}});
    out << "</body></html>\n";
}

}  // namespace zamcv::report
