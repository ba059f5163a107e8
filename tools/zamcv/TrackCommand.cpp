// TrackCommand: zamcv track, reading frames, following points, writing the
// annotated frames and reporting the summary.
#include "Commands.h"

#include "Annotate.h"
#include "Console.h"
#include "Frames.h"
#include "InputError.h"
#include "Output.h"
#include "Pipeline.h"
#include "Progress.h"
#include "Scene.h"
#include "Signals.h"
#include "Summary.h"
#include "Tracker.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace zamcv {

namespace {

// Distances of tracked points from where the scene's motion took them.
class ErrorMeter
{
public:
    // `origins` and `tracked` run in parallel, so index i is the same point before and after the
    // step. The truth is worked out from the point's place in the frame before, so each distance
    // is the error of one step and earlier drift is not added to it. A point at (103, 54) whose
    // truth is (100, 50) adds hypot(3, 4) = 5 pixels.
    void measure(const BuiltInScene& scene, int frame, const FrameResult& result)
    {
        for (int i = 0; i < result.tracked.GetSize(); ++i) {
            const Tmpl2DPoint<float>& from = result.origins.GetData()[i];
            const Tmpl2DPoint<float>& to = result.tracked.GetData()[i];
            const cv::Point2f truth = scene.truePosition(frame, cv::Point2f(from.x, from.y));
            const double distance = std::hypot(to.x - truth.x, to.y - truth.y);
            m_total += distance;
            m_max = std::max(m_max, distance);
            ++m_points;
        }
    }
    TrackingError error() const
    {
        return {m_points ? m_total / static_cast<double>(m_points) : 0, m_max, m_points};
    }

private:
    double m_total = 0;
    double m_max = 0;
    long long m_points = 0;
};

// Adds one frame's result to the totals. `survivors` is overwritten rather than added because each
// result already holds the full number, so the last frame's value stands at the end.
void count(TrackSummary& summary, const FrameResult& result)
{
    ++summary.frames;
    summary.cornersFound += result.detected;
    summary.detections += result.detectionRan ? 1 : 0;
    summary.survivors = result.survivors;
    summary.detectMs += result.detectMs;
    summary.trackMs += result.trackMs;
}

// Filled by position, so the order here must stay that of the fields of TrackSettings.
TrackSettings settingsOf(const TrackOptions& options)
{
    return {options.maxCorners, options.quality, options.minDistance, options.window,
            options.refine};
}

// Where frames come from: the files named, or the built-in scene when none are.
struct Input
{
    std::unique_ptr<FrameSource> source;
    // Not owned: it points at the object that `source` was opened with, and is null when files
    // were named.
    const BuiltInScene* scene = nullptr;
};

Input openInput(const std::vector<std::string>& inputs)
{
    if (!inputs.empty())
        return {openFrames(inputs), nullptr};
    auto scene = std::make_unique<BuiltInScene>();
    // Taken before the move below empties `scene`. Moving the unique_ptr hands over ownership but
    // leaves the object where it is, so the pointer stays good as long as its owner lives.
    const BuiltInScene* truth = scene.get();
    return {std::move(scene), truth};
}

// Tracks every frame after `first`, annotating each into `output` when given,
// with a progress bar for the length of the run.
TrackSummary trackSequence(const TrackOptions& options, const Input& input, CZamImg8u first,
                           FrameOutput* output)
{
    FrameSource& source = *input.source;
    TrackSummary summary;
    summary.input = source.description();
    summary.width = first.roiWidth();
    summary.height = first.roiHeight();
    ErrorMeter errors;
    // A total of 0 shows no bar.
    Progress progress(options.quiet ? 0 : source.expectedFrames());

    Tracker tracker(settingsOf(options), summary.width, summary.height);
    CZamImg8u previous = first;
    FrameResult result = tracker.start(previous);
    summary.firstCorners = result.detected;
    // Each pass finishes the frame that `previous` and `result` already describe, then fetches and
    // follows the next. The first frame, which is only detected, thus goes through the same
    // counting and annotating as the others.
    for (;;) {
        stopIfAsked();
        count(summary, result);
        if (output)
            output->add(annotate(previous, result.tracked, result.lost));
        progress.advance();
        const std::optional<CZamImg8u> current = source.next();
        if (!current)
            break;
        result = tracker.follow(previous, *current);
        // Pushed only after a follow, so the list has one entry fewer than there are frames: three
        // frames give two entries.
        summary.trackedPerFrame.push_back(result.tracked.GetSize());
        // `frames` counts the frames finished so far and does not yet include `current`, which
        // makes it the zero-based index of `current`: 1 for the second frame.
        if (input.scene)
            errors.measure(*input.scene, summary.frames, result);
        // Only now may `previous` change, since follow needs both frames; the next pass annotates
        // this one.
        previous = *current;
    }
    if (input.scene)
        summary.error = errors.error();
    return summary;
}

}  // namespace

int runTrack(const TrackOptions& options)
{
    Input input = openInput(options.inputs);
    // Checked, and its temporary place made, before any frame is read.
    std::unique_ptr<FrameOutput> output;
    // The input files are handed over so that an output that would overwrite one is refused. A
    // positive fps option wins over the source's own rate.
    if (!options.output.empty())
        output = openFrameOutput(options.output, input.source->files(),
                                 options.fps > 0 ? options.fps : input.source->framesPerSecond());
    input.source->checkFrames();
    if (!options.sequential) {
        // From here on the wrappers own the source and the output. `input.scene` is not updated
        // and still points at the scene itself.
        input.source = readAhead(std::move(input.source));
        if (output)
            output = writeBehind(std::move(output));
    }

    // Read ahead of the loop because the frame's size sets up the tracker, and because an empty
    // sequence must be an error instead of an empty report.
    const std::optional<CZamImg8u> first = input.source->next();
    if (!first)
        throw InputError(input.source->description(), "holds no frames");
    if (options.refine)
        checkRefinable(*first, input.source->description());
    const TrackSummary summary = trackSequence(options, input, *first, output.get());
    // Asked once more after the last frame, before finish moves the output into place.
    stopIfAsked();
    if (output)
        output->finish();
    // Warnings go to the message stream, not to standard output, so the JSON below can still be
    // parsed.
    if (const std::string shortfall = input.source->shortfall(); !shortfall.empty())
        printWarning(shortfall);
    // JSON is printed even in a quiet run; quiet drops only the text form.
    if (options.json)
        printJson(std::cout, summary);
    else if (!options.quiet)
        printText(std::cout, summary);
    return 0;
}

}  // namespace zamcv
