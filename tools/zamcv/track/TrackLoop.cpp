// TrackLoop: one pass over the frames, with a progress line for its length and
// each step timed for the report.
#include "track/TrackLoop.h"

#include "cli/Progress.h"
#include "cli/Signals.h"
#include "track/Elapsed.h"
#include "track/ErrorMeter.h"
#include "track/TrackDrawing.h"

#include <optional>

namespace zamcv {

namespace {

// Adds frame `frame`'s result to the summary's counts.
void record(TrackSummary& summary, int frame, const FrameResult& result)
{
    summary.frames = frame + 1;
    const int found = countOf(result.points, PointState::found);
    summary.cornersFound += found;
    if (frame == 0) {
        summary.firstCorners = found;
    } else {
        summary.trackedPerFrame.push_back(countOf(result.points, PointState::tracked));
        summary.lostPerFrame.push_back(countOf(result.points, PointState::lost));
        summary.leftPerFrame.push_back(countOf(result.points, PointState::left));
    }
    if (result.detectionRan) {
        ++summary.detections;
        summary.detectionFrames.push_back(frame);
    }
    summary.survivors = result.survivors;
    summary.detectMs += result.detectMs;
    summary.trackMs += result.trackMs;
}

}  // namespace

void trackFrames(FrameSource& source, Frame first, const LoopSettings& settings,
                 const LoopOutputs& outputs, TrackSummary& summary)
{
    summary.width = first.grey.roiWidth();
    summary.height = first.grey.roiHeight();
    Tracker tracker(settings.tracker, summary.width, summary.height);
    TrackDrawing drawing(settings.trail, settings.overlay);
    ErrorMeter errors;
    Progress progress(source.info().frames, settings.quiet);
    const bool draws = outputs.frames || outputs.viewer || outputs.recorder;

    std::optional<CZamImg8u> previous;  // the grey image of the frame before
    std::optional<Frame> frame = std::move(first);
    FrameTimes times;
    for (int index = 0; frame; ++index) {
        stopIfAsked();
        auto begin = Clock::now();
        const FrameResult result =
            previous ? tracker.follow(*previous, frame->grey) : tracker.start(frame->grey);
        times.trackMs = millisecondsSince(begin);
        record(summary, index, result);
        double trueError = report::notMeasured;
        if (settings.measuresError && index > 0)
            trueError = errors.measure(index, result.points);

        begin = Clock::now();
        std::optional<CZamImg8u> annotated;
        if (draws) {
            drawing.add(index, result);
            annotated = drawing.draw(std::move(frame->picture));
        }
        times.drawMs = draws ? millisecondsSince(begin) : report::notMeasured;
        begin = Clock::now();
        if (outputs.tracks)
            outputs.tracks->add(index, result.points);
        if (outputs.frames)
            outputs.frames->add(*annotated);
        times.writeMs = millisecondsSince(begin);
        if (outputs.recorder)
            outputs.recorder->add(index, result, times, *annotated, trueError);
        progress.advance();
        if (outputs.viewer) {
            outputs.viewer->show(*annotated);
            if (outputs.viewer->stopAsked())
                break;
        }

        previous = frame->grey;
        begin = Clock::now();
        frame = source.next();
        times = FrameTimes();
        times.readMs = millisecondsSince(begin);
    }
    if (settings.measuresError)
        summary.error = errors.error();
}

}  // namespace zamcv
