// TrackLoop: one pass over the frames, each step timed for the report.
#include "track/TrackLoop.h"

#include "track/Elapsed.h"
#include "track/ErrorMeter.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace zamcv {

namespace {

// Adds frame `frame`'s result to the summary's counts.
void record(TrackSummary& summary, int frame, const FrameResult& result)
{
    // Overwritten, not added up: frames come in order from index 0, so after frame 4 the count is
    // 5.
    summary.frames = frame + 1;
    const int found = countOf(result.points, PointState::found);
    summary.cornersFound += found;
    if (frame == 0) {
        summary.firstCorners = found;
    } else {
        // The first frame has nothing to follow, so these three lists start at frame 1: entry i
        // belongs to frame i + 1.
        summary.trackedPerFrame.push_back(countOf(result.points, PointState::tracked));
        summary.lostPerFrame.push_back(countOf(result.points, PointState::lost));
        summary.leftPerFrame.push_back(countOf(result.points, PointState::left));
    }
    if (result.detectionRan) {
        ++summary.detections;
        summary.detectionFrames.push_back(frame);
    }
    // The last frame's number stands at the end of the run, while the two times below add up over
    // all frames.
    summary.survivors = result.survivors;
    summary.detectMs += result.detectMs;
    summary.trackMs += result.trackMs;
}

}  // namespace

void trackFrames(FrameSource& source, Frame first, const LoopSettings& settings,
                 const LoopOutputs& outputs, TrackSummary& summary)
{
    if ((outputs.viewer || outputs.recorder) && !(outputs.frames && outputs.frames->drawsInLine()))
        throw std::logic_error("trackFrames: the viewer and the recorder need a stage that "
                               "draws in line");
    summary.width = first.grey.roiWidth();
    summary.height = first.grey.roiHeight();
    Tracker tracker(settings.tracker, summary.width, summary.height);
    ErrorMeter errors;

    std::optional<CZamImg8u> previous;  // the grey image of the frame before
    std::optional<Frame> frame = std::move(first);
    FrameTimes times;
    for (int index = 0; frame; ++index) {
        if (settings.finishOnStop && settings.stop.asked())
            break;
        settings.stop.throwIfAsked();
        // A file's next frame is read before this one is tracked, so that its
        // pyramid is built meanwhile; a failure to read it surfaces where the
        // read would otherwise come, after this frame's outputs.
        std::optional<Frame> upcoming;
        std::exception_ptr readFailure;
        double readMs = 0;
        if (!source.info().live) {
            const auto reading = Clock::now();
            try {
                upcoming = source.next();
            } catch (...) {
                readFailure = std::current_exception();
            }
            readMs = millisecondsSince(reading);
        }
        const CZamImg8u* upcomingGrey = upcoming ? &upcoming->grey : nullptr;
        auto begin = Clock::now();
        const FrameResult result = previous ? tracker.follow(*previous, frame->grey, upcomingGrey)
                                            : tracker.start(frame->grey, upcomingGrey);
        times.trackMs = millisecondsSince(begin);
        record(summary, index, result);
        const double time = frame->time.seconds();
        summary.lastTime = time;
        if (index == 0)
            summary.firstTime = time;
        double trueError = report::notMeasured;
        if (settings.measuresError && index > 0)
            trueError = errors.measure(index, result.points);

        previous = frame->grey;
        // In line, the stage gives back the picture it drew, for the viewer and
        // the report; behind, only the hand-off is timed here.
        begin = Clock::now();
        std::optional<DrawStage::Drawn> drawn;
        if (outputs.frames) {
            drawn = outputs.frames->add(index, result, std::move(*frame));
            times.drawMs = drawn ? drawn->drawMs : millisecondsSince(begin);
        }
        times.writeMs = drawn ? drawn->writeMs : 0;
        begin = Clock::now();
        if (outputs.tracks)
            outputs.tracks->add(index, time, result.points);
        times.writeMs += millisecondsSince(begin);
        if (outputs.recorder)
            outputs.recorder->add(index, result, times, drawn->picture, trueError);
        if (outputs.frameDone)
            outputs.frameDone();
        if (outputs.viewer) {
            outputs.viewer->show(drawn->picture);
            if (outputs.viewer->stopAsked())
                break;
        }

        times = FrameTimes();
        if (source.info().live) {
            begin = Clock::now();
            frame = source.next();
            readMs = millisecondsSince(begin);
        } else if (readFailure) {
            std::rethrow_exception(readFailure);
        } else {
            frame = std::move(upcoming);
        }
        times.readMs = readMs;
    }
    if (settings.measuresError)
        summary.error = errors.error();
}

}  // namespace zamcv
