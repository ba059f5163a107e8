// TrackLoop: one pass over the frames, with a progress line for its length.
#include "track/TrackLoop.h"

#include "cli/Progress.h"
#include "cli/Signals.h"
#include "track/ErrorMeter.h"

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
    ErrorMeter errors;
    Progress progress(source.info().frames, settings.quiet);

    std::optional<CZamImg8u> previous;  // the grey image of the frame before
    std::optional<Frame> frame = std::move(first);
    for (int index = 0; frame; ++index, frame = source.next()) {
        stopIfAsked();
        const FrameResult result =
            previous ? tracker.follow(*previous, frame->grey) : tracker.start(frame->grey);
        record(summary, index, result);
        if (settings.measuresError && index > 0)
            errors.measure(index, result.points);
        if (outputs.tracks)
            outputs.tracks->add(index, result.points);
        previous = frame->grey;
        if (outputs.frames)
            outputs.frames->add(index, result, std::move(*frame));
        progress.advance();
    }
    if (settings.measuresError)
        summary.error = errors.error();
}

}  // namespace zamcv
