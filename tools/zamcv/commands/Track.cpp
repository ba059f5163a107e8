// Track: zamcv track, reading frames, following points, writing the
// annotated frames and the tracks file, and reporting the summary.
#include "commands/Commands.h"

#include "cli/Console.h"
#include "input/Frames.h"
#include "cli/UserError.h"
#include "output/Output.h"
#include "output/Pipeline.h"
#include "cli/Progress.h"
#include "input/BuiltInScene.h"
#include "cli/Signals.h"
#include "output/Summary.h"
#include "track/TrackDrawing.h"
#include "output/TracksFile.h"
#include "track/Tracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

namespace zamcv {

namespace {

// Distances of tracked points from where the scene's motion took them.
class ErrorMeter
{
public:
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

void count(TrackSummary& summary, int frame, const FrameResult& result)
{
    ++summary.frames;
    summary.cornersFound += result.found.GetSize();
    if (result.detectionRan) {
        ++summary.detections;
        summary.detectionFrames.push_back(frame);
    }
    summary.survivors = result.survivors;
    summary.detectMs += result.detectMs;
    summary.trackMs += result.trackMs;
}

TrackSettings settingsOf(const TrackOptions& options)
{
    return {options.maxCorners, options.quality, options.minDistance, options.window,
            options.refine, options.fbCheckPx};
}

// Where frames come from: the files named, or the built-in scene when none are.
struct Input
{
    std::unique_ptr<FrameSource> source;
    const BuiltInScene* scene = nullptr;
};

Input openInput(const std::vector<std::string>& inputs)
{
    if (!inputs.empty())
        return {openFrames(inputs), nullptr};
    auto scene = std::make_unique<BuiltInScene>();
    const BuiltInScene* truth = scene.get();
    return {std::move(scene), truth};
}

// Where the results of each frame go besides the summary.
struct Outputs
{
    FrameOutput* frames = nullptr;
    TracksFile* tracks = nullptr;
};

// Tracks every frame after `first`, annotating each into the frame output and
// logging its points into the tracks file when given, with a progress line for
// the length of the run.
TrackSummary trackSequence(const TrackOptions& options, const Input& input, const Frame& first,
                           const Outputs& outputs)
{
    FrameSource& source = *input.source;
    TrackSummary summary;
    summary.inputs = options.inputs;
    summary.input = source.description();
    summary.output = options.output;
    summary.tracks = options.tracks;
    summary.fbCheckPx = options.fbCheckPx;
    summary.width = first.grey.roiWidth();
    summary.height = first.grey.roiHeight();
    ErrorMeter errors;
    Progress progress(source.expectedFrames(), options.quiet);
    TrackDrawing drawing(options.trail);

    Tracker tracker(settingsOf(options), summary.width, summary.height);
    Frame previous = first;
    FrameResult result = tracker.start(previous.grey);
    summary.firstCorners = result.found.GetSize();
    for (int frame = 0;; ++frame) {
        stopIfAsked();
        count(summary, frame, result);
        if (outputs.tracks)
            outputs.tracks->add(frame, result);
        if (outputs.frames) {
            drawing.add(frame, result);
            // Drawn on in place: from here on only the grey image is read.
            outputs.frames->add(drawing.draw(previous.picture));
        }
        progress.advance();
        const std::optional<Frame> current = source.next();
        if (!current)
            break;
        result = tracker.follow(previous.grey, current->grey);
        summary.trackedPerFrame.push_back(result.tracked.GetSize());
        summary.lostPerFrame.push_back(result.lost.GetSize());
        if (input.scene)
            errors.measure(*input.scene, summary.frames, result);
        previous = *current;
    }
    if (input.scene)
        summary.error = errors.error();
    return summary;
}

}  // namespace

int runTrack(const TrackOptions& options)
{
    const auto begin = std::chrono::steady_clock::now();
    Input input = openInput(options.inputs);
    // Checked, and their temporary places made, before any frame is read.
    std::unique_ptr<FrameOutput> output;
    if (!options.output.empty())
        output = openFrameOutput(options.output, input.source->files(),
                                 options.fps > 0 ? options.fps : input.source->framesPerSecond());
    std::unique_ptr<TracksFile> tracks;
    if (!options.tracks.empty())
        tracks = std::make_unique<TracksFile>(options.tracks, input.source->files());
    input.source->checkFrames();
    if (!options.sequential) {
        input.source = readAhead(std::move(input.source));
        if (output)
            output = writeBehind(std::move(output));
    }

    const std::optional<Frame> first = input.source->next();
    if (!first)
        throw UserError(input.source->description(), "holds no frames");
    if (options.refine)
        checkRefinable(first->grey, input.source->description());
    TrackSummary summary = trackSequence(options, input, *first, {output.get(), tracks.get()});
    stopIfAsked();
    if (output)
        output->finish();
    if (tracks)
        tracks->finish();
    if (const std::string shortfall = input.source->shortfall(); !shortfall.empty())
        printWarning(shortfall);
    summary.totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (options.json)
        printJson(std::cout, summary);
    else if (!options.quiet)
        printText(std::cout, summary);
    return 0;
}

}  // namespace zamcv
