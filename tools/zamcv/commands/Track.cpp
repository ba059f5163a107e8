// Track: zamcv track, opening the input and the outputs, running the loop
// over the frames, and reporting the summary; many inputs run one by one.
#include "commands/Commands.h"

#include "cli/Console.h"
#include "commands/Batch.h"
#include "cli/Signals.h"
#include "cli/UserError.h"
#include "input/BuiltInScene.h"
#include "input/OpenInput.h"
#include "input/ReadAhead.h"
#include "output/Output.h"
#include "output/StagedFile.h"
#include "output/Summary.h"
#include "output/TracksFile.h"
#include "track/DrawStage.h"
#include "track/Points.h"
#include "track/TrackLoop.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace zamcv {

namespace {

LoopSettings settingsOf(const Options& options)
{
    const TrackSettings tracker{options.maxCorners, options.quality, options.minDistance,
                                options.window, options.refine, options.fbCheckPx};
    return {tracker, options.quiet, options.operands.empty()};
}

// --fps as an exact rational: the smallest denominator up to 1001 that gives
// it to within a millionth (29.97 is 2997/100), else thousandths.
video::Rational rateOf(double fps)
{
    for (int den = 1; den <= 1001; ++den)
        if (const double num = std::round(fps * den); std::abs(num - fps * den) < 1e-6 * den)
            return {static_cast<int>(num), den};
    return {static_cast<int>(std::round(fps * 1000)), 1000};
}

// The annotated frames' stage: drawn and written on a thread of their own
// unless the run is sequential.
std::unique_ptr<DrawStage> openDrawStage(const Options& options, const InputInfo& input)
{
    if (options.output.empty())
        return nullptr;
    const video::Rational rate = options.fps > 0 ? rateOf(options.fps) : input.frameRate;
    return std::make_unique<DrawStage>(openFrameOutput(options.output, input.files, rate),
                                       options.trail, !options.sequential);
}

InputSettings inputSettingsOf(const Options& options)
{
    InputSettings settings;
    if (options.startNumber >= 0)
        settings.startNumber = options.startNumber;
    return settings;
}

// The files named, or the built-in scene when none are.
std::unique_ptr<FrameSource> openInput(const Options& options)
{
    return options.operands.empty() ? openBuiltInScene()
                                    : openFrames(options.operands, inputSettingsOf(options));
}

TrackSummary summaryOf(const Options& options, const InputInfo& input)
{
    TrackSummary summary;
    summary.inputs = options.operands;
    summary.input = input.name;
    summary.output = options.output;
    summary.tracks = options.tracks;
    summary.fbCheckPx = options.fbCheckPx;
    return summary;
}

// The text summary on standard output, or beside the messages when standard
// output holds the tracks.
void printTextSummary(const Options& options, const TrackSummary& summary)
{
    if (options.tracks != "-") {
        printText(std::cout, summary);
        return;
    }
    std::ostringstream text;
    printText(text, summary);
    std::fputs(text.str().c_str(), messageStream());
}

int trackOne(const Options& options)
{
    const auto begin = std::chrono::steady_clock::now();
    // One: OpenCV's loops run on the calling thread. A frame's tracking and
    // drawing are small jobs, the codecs already keep a thread on each core, and
    // our reading, tracking and drawing run side by side; OpenCV's pool would
    // spin against all of them, and the tracking and drawing threads would wait
    // on each other in it. Measured: the .avi run takes a third less time.
    cv::setNumThreads(1);
    std::unique_ptr<FrameSource> source = openInput(options);
    // Checked, and their temporary places made, before any frame is read.
    std::unique_ptr<DrawStage> output = openDrawStage(options, source->info());
    std::unique_ptr<TracksFile> tracks;
    if (!options.tracks.empty())
        tracks = std::make_unique<TracksFile>(options.tracks, options.tracksFormat == "jsonl",
                                              source->info().files);
    std::unique_ptr<StagedFile> summaryFile;
    if (!options.summary.empty())
        summaryFile = std::make_unique<StagedFile>(options.summary, source->info().files);
    source->checkFrames();
    if (!options.sequential)
        source = readAhead(std::move(source));

    std::optional<Frame> first = source->next();
    if (!first)
        throw UserError(source->info().name, "holds no frames");
    if (options.refine)
        checkRefinable(first->grey, source->info().name);
    TrackSummary summary = summaryOf(options, source->info());
    trackFrames(*source, std::move(*first), settingsOf(options), {output.get(), tracks.get()},
                summary);
    stopIfAsked();
    if (output)
        output->finish();
    if (tracks)
        tracks->finish();
    if (const std::string shortfall = source->shortfall(); !shortfall.empty())
        printWarning(shortfall);
    summary.totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (summaryFile) {
        std::ostringstream json;
        printJson(json, summary);
        summaryFile->write(json.str());
        summaryFile->finish();
    }
    if (options.json)
        printJson(std::cout, summary);
    else if (!options.quiet)
        printTextSummary(options, summary);
    return 0;
}

}  // namespace

int runTrack(const Options& options)
{
    const std::vector<Options> runs = splitIntoRuns(options);
    if (runs.size() == 1)
        return trackOne(runs.front());
    return runEach(runs, trackOne);
}

}  // namespace zamcv
