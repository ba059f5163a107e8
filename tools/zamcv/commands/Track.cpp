// Track: zamcv track, opening the input and the outputs, running the loop
// over the frames, and reporting the summary; many inputs run as a batch.
#include "commands/Commands.h"

#include "cli/Console.h"
#include "cli/Progress.h"
#include "commands/Batch.h"
#include "commands/TrackRun.h"
#include "cli/Signals.h"
#include "cli/Threads.h"
#include "detail/UserError.h"
#include "codecs/ImageCodecs.h"
#include "detail/Utf8Path.h"
#include "input/BuiltInScene.h"
#include "input/LiveInput.h"
#include "input/OpenInput.h"
#include "input/ReadAhead.h"
#include "commands/Viewer.h"
#include "output/Output.h"
#include "output/ReportFile.h"
#include "output/StagedFile.h"
#include "output/StandardOutput.h"
#include "output/Summary.h"
#include "output/TracksFile.h"
#include "track/DrawStage.h"
#include "track/Points.h"
#include "track/TrackLoop.h"

#include <Html.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

namespace zamcv {

namespace {

// The check's distance; 0 when it is off.
double fbCheckOf(const Options& options)
{
    return options.noFbCheck ? 0 : options.fbCheckPx;
}

LoopSettings settingsOf(const Options& options)
{
    const TrackSettings tracker{options.maxCorners, options.quality,  options.minDistance,
                                options.window,     options.refine,   fbCheckOf(options),
                                options.minPoints,  options.detectEvery};
    return {tracker, !options.noOverlay, options.operands.empty(), signalStop()};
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

// A video output at --fps's constant rate, or keeping the input's own times.
VideoSettings videoSettingsOf(const Options& options, const InputInfo& input)
{
    VideoSettings video;
    video.writer.frameRate = options.fps > 0 ? rateOf(options.fps) : input.frameRate;
    if (options.fps <= 0)
        video.writer.timeBase = input.timeBase;
    video.writer.crf = options.crf;
    video.writer.qscale = options.qscale;
    video.pipeFormat = options.format;
    return video;
}

// The annotated frames' stage, when anything shows them: drawn and written on
// threads of their own, unless the run is sequential or a window or the
// report takes each picture as it is drawn.
std::unique_ptr<DrawStage> openDrawStage(const Options& options, const InputInfo& input,
                                         bool takesPictures)
{
    std::unique_ptr<FrameOutput> output;
    if (!options.output.empty()) {
        output = openFrameOutput(options.output, input.files, videoSettingsOf(options, input),
                                 printNote);
    } else if (!takesPictures) {
        return nullptr;
    }
    const bool behind = !options.sequential && !takesPictures;
    return std::make_unique<DrawStage>(std::move(output), options.trail, !options.noOverlay,
                                       behind ? drawingThreads() : 0);
}

// Whether frames are dropped when tracking falls behind: by default for
// inputs that come at their own pace.
bool dropsLate(const Options& options, const InputInfo& input)
{
    return options.dropLate || (input.paced && !options.noDropLate);
}

// The files named, or the built-in scene when none are.
std::unique_ptr<FrameSource> openInput(const Options& options)
{
    const InputSettings settings = inputSettingsOf(options);
    return options.operands.empty() ? limitToRange(openBuiltInScene(), settings.range)
                                    : openFrames(options.operands, settings);
}

std::vector<std::string> shownInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> shown;
    for (const std::string& input : inputs)
        shown.push_back(shownInput(input));
    return shown;
}

TrackSummary summaryOf(const Options& options, const InputInfo& input)
{
    TrackSummary summary;
    summary.inputs = shownInputs(options.operands);
    summary.input = input.name;
    summary.output = options.output;
    summary.tracks = options.tracks;
    summary.fbCheckPx = fbCheckOf(options);
    summary.displayRotation = input.displayRotation;
    summary.rotation = input.rotation;
    if (options.start >= 0)
        summary.start = static_cast<double>(options.start) / 1e6;
    if (options.duration >= 0)
        summary.duration = static_cast<double>(options.duration) / 1e6;
    if (options.maxFrames > 0)
        summary.maxFrames = options.maxFrames;
    return summary;
}

// Whether the run writes images: pictures other than a video, or the report's
// key frames.
bool writesImages(const Options& options)
{
    return !options.report.empty() ||
           (!options.output.empty() && options.output != "-" &&
            !isVideoName(pathOf(options.output)));
}

// The window of --show, or null without it.
std::unique_ptr<FrameViewer> viewerOf(const Options& options, const InputInfo& input)
{
    if (!options.show && !options.showFast)
        return nullptr;
    return openViewer("zamcv track: " + input.name, options.showFast ? 0 : input.frameRate.value());
}

// The settings the report lists: those that decide what is tracked, the
// range where one was given.
std::vector<std::pair<std::string, std::string>> reportedSettings(const Options& options,
                                                                  const TrackSummary& summary)
{
    const double fbCheck = fbCheckOf(options);
    std::vector<std::pair<std::string, std::string>> settings = {
            {"max-corners", std::to_string(options.maxCorners)},
            {"quality", report::shortNumber(options.quality, 6)},
            {"min-distance", report::shortNumber(options.minDistance, 6)},
            {"window", std::to_string(options.window)},
            {"refine", options.refine ? "yes" : "no"},
            {"fb-check", fbCheck > 0 ? report::shortNumber(fbCheck, 6) + " px" : "off"},
            {"min-points", options.minPoints ? std::to_string(options.minPoints)
                                             : "half the last count"},
            {"detect-every", options.detectEvery ? std::to_string(options.detectEvery) : "off"}};
    if (summary.start)
        settings.emplace_back("start", report::shortNumber(*summary.start, 9) + " s");
    if (summary.duration)
        settings.emplace_back("duration", report::shortNumber(*summary.duration, 9) + " s");
    if (summary.maxFrames)
        settings.emplace_back("frames", std::to_string(*summary.maxFrames));
    if (summary.start || summary.duration || summary.maxFrames)
        settings.emplace_back("frames tracked", report::shortNumber(summary.firstTime, 9) +
                                                    " s to " +
                                                    report::shortNumber(summary.lastTime, 9) + " s");
    return settings;
}

report::RunReport reportOf(const Options& options, const TrackSummary& summary,
                           const RunRecorder& recorder)
{
    report::RunReport run;
    run.inputs = options.operands.empty() ? std::vector<std::string>{summary.input}
                                          : summary.inputs;
    run.settings = reportedSettings(options, summary);
    run.width = summary.width;
    run.height = summary.height;
    run.totalSeconds = summary.totalSeconds;
    recorder.finish(run);
    return run;
}


// The text summary on standard output, or beside the messages when standard
// output holds the tracks or the video; whole, among those of other inputs.
void printTextSummary(const Options& options, const TrackSummary& summary)
{
    std::ostringstream text;
    printText(text, summary);
    if (options.tracks != "-" && options.output != "-")
        printOutput(text.str());
    else
        std::fputs(text.str().c_str(), messageStream());
}

InputOutcome trackOne(const Options& options, const InputRole& role)
{
    const auto begin = std::chrono::steady_clock::now();
    if (role.alone)
        fitTrackingThreads(options.sequential);
    // Before any output is staged: a load that ends the process (a library's
    // initialiser out of memory) leaves nothing behind.
    if (writesImages(options))
        imageCodecs();
    std::unique_ptr<FrameSource> source = openInput(options);
    const std::unique_ptr<FrameViewer> viewer = viewerOf(options, source->info());
    // Checked, and their temporary places made, before any frame is read.
    std::unique_ptr<TracksFile> tracks;
    if (!options.tracks.empty())
        tracks = std::make_unique<TracksFile>(options.tracks, options.tracksFormat == "jsonl",
                                              source->info().files, role.tracksInput);
    std::unique_ptr<StagedFile> summaryFile;
    if (!options.summary.empty())
        summaryFile = std::make_unique<StagedFile>(options.summary, source->info().files);
    std::optional<ReportFile> reportFile;
    if (!options.report.empty())
        reportFile.emplace(options.report, source->info().files);
    std::unique_ptr<DrawStage> output =
        openDrawStage(options, source->info(), viewer || reportFile);
    source->checkFrames();
    const bool live = source->info().live;
    if (!options.sequential)
        source = readAhead(std::move(source), dropsLate(options, source->info()), signalStop());

    std::optional<Frame> first = source->next();
    if (!first)
        throw UserError(source->info().name, "holds no frames");
    if (options.refine)
        checkRefinable(first->grey, source->info().name);
    TrackSummary summary = summaryOf(options, source->info());
    RunRecorder recorder;
    {
        // A progress line only for an input that runs alone.
        Progress progress(source->info().frames, options.quiet || !role.alone);
        trackFrames(*source, std::move(*first), settingsOf(options),
                    {output.get(), tracks.get(), viewer.get(), reportFile ? &recorder : nullptr,
                     [&progress] { progress.advance(); }},
                    summary);
    }
    // A live run stopped before its first frame was tracked has nothing to
    // finish: it is abandoned like any other.
    if (!live || summary.frames == 0)
        stopIfAsked();
    if (output)
        output->finish();
    if (tracks)
        tracks->finish();
    const std::string shortfall = source->shortfall();
    if (!shortfall.empty())
        printWarning(shortfall);
    summary.truncated = !shortfall.empty();
    summary.framesDropped = source->framesDropped();
    summary.totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (reportFile)
        reportFile->write(reportOf(options, summary, recorder));
    if (summaryFile) {
        std::ostringstream json;
        printJson(json, summary, nullptr);
        summaryFile->write(json.str());
        summaryFile->finish();
    }
    if (options.json) {
        std::ostringstream json;
        printJson(json, summary, role.many ? "done" : nullptr);
        printOutput(json.str());
    } else if (!options.quiet) {
        printTextSummary(options, summary);
    }
    if (live && stopSignal())
        throw Interrupted(stopSignal(), true);
    return {summary.frames, shortfall};
}

}  // namespace

int runTrack(const Options& options)
{
    return runInputs(options, trackOne);
}

}  // namespace zamcv
