// Track: zamcv track, opening the input and the outputs, running the loop
// over the frames, and reporting the summary; many inputs run as a batch.
#include "commands/Commands.h"

#include "cli/Console.h"
#include "cli/Progress.h"
#include "codecs/ImageCodecs.h"
#include "commands/Batch.h"
#include "commands/TrackRun.h"
#include "commands/Viewer.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/BuiltInScene.h"
#include "input/LiveInput.h"
#include "input/ReadAhead.h"
#include "output/Output.h"
#include "output/ReportFile.h"
#include "output/StagedFile.h"
#include "output/StandardOutput.h"
#include "output/Summary.h"
#include "output/TracksFile.h"
#include "track/AlignedPoint.h"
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

LoopSettings settingsOf(const TrackRun& run)
{
    LoopSettings settings;
    settings.tracker = run.tracker;
    settings.overlay = run.overlay;
    settings.measuresError = run.builtInScene;
    settings.stop = run.reading.stop;
    settings.finishOnStop = run.stopPolicy == StopPolicy::finish;
    return settings;
}

// A video output at --fps's constant rate, or keeping the input's own times.
VideoSettings videoSettingsOf(const TrackRun& run, const InputInfo& input)
{
    VideoSettings video = run.video;
    video.writer.frameRate = run.constantRate.value_or(input.frameRate);
    if (!run.constantRate)
        video.writer.timeBase = input.timeBase;
    return video;
}

// The annotated frames' stage, when anything shows them: drawn and written on
// threads of their own, unless the run is sequential or a window or the
// report takes each picture as it is drawn.
std::unique_ptr<DrawStage> openDrawStage(const TrackRun& run, const InputInfo& input,
                                         bool takesPictures)
{
    std::unique_ptr<FrameOutput> output;
    if (!run.pictures.empty()) {
        output = openFrameOutput(run.pictures, input.files, videoSettingsOf(run, input), printNote);
    } else if (!takesPictures) {
        return nullptr;
    }
    const bool behind = !run.threads.sequential && !takesPictures;
    return std::make_unique<DrawStage>(std::move(output), run.trail, run.overlay,
                                       behind ? run.threads.drawingThreads : 0);
}

// The files named, or the built-in scene.
std::unique_ptr<FrameSource> openInput(const TrackRun& run)
{
    return run.builtInScene ? limitToRange(openBuiltInScene(), run.reading.range)
                            : openFrames(run.inputs, run.reading);
}

std::vector<std::string> shownInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> shown;
    for (const std::string& input : inputs)
        shown.push_back(shownInput(input));
    return shown;
}

TrackSummary summaryOf(const TrackRun& run, const InputInfo& input)
{
    TrackSummary summary;
    summary.inputs = shownInputs(run.inputs);
    summary.input = input.name;
    summary.output = run.pictures;
    if (run.tracks)
        summary.tracks = run.tracks->standardOutput ? "-" : run.tracks->path;
    summary.fbCheckPx = run.tracker.fbCheckPx;
    if (run.tracker.align)
        summary.align = TrackSummary::Alignment{templateSide, AlignedPoint::minScore};
    summary.displayRotation = input.displayRotation;
    summary.rotation = input.rotation;
    summary.start = run.start;
    summary.duration = run.duration;
    summary.maxFrames = run.maxFrames;
    return summary;
}

// The window of --show, or null without it.
std::unique_ptr<FrameViewer> viewerOf(const TrackRun& run, const InputInfo& input)
{
    if (run.window == Window::none)
        return nullptr;
    return openViewer("zamcv track: " + input.name,
                      run.window == Window::fast ? 0 : input.frameRate.value());
}

// A setting's name in the report: its option's, without the dashes.
std::string settingName(Target field)
{
    return std::string(optionNameOf(field)).substr(2);
}

// The settings the report lists: those that decide what is tracked, the
// range where one was given.
std::vector<std::pair<std::string, std::string>> reportedSettings(const TrackSettings& tracker,
                                                                  const TrackSummary& summary)
{
    const double fbCheck = tracker.fbCheckPx;
    std::vector<std::pair<std::string, std::string>> settings = {
        {settingName(&Options::maxCorners), std::to_string(tracker.maxCorners)},
        {settingName(&Options::quality), report::shortNumber(tracker.quality, 6)},
        {settingName(&Options::minDistance), report::shortNumber(tracker.minDistance, 6)},
        {settingName(&Options::window), std::to_string(tracker.window)},
        {settingName(&Options::refine), tracker.refine ? "yes" : "no"},
        {settingName(&Options::fbCheckPx),
         fbCheck > 0 ? report::shortNumber(fbCheck, 6) + " px" : "off"},
        {settingName(&Options::minPoints),
         tracker.minPoints ? std::to_string(tracker.minPoints) : "half the last count"},
        {settingName(&Options::detectEvery),
         tracker.detectEvery ? std::to_string(tracker.detectEvery) : "off"},
        {"align", tracker.align
                      ? std::to_string(templateSide) + "x" + std::to_string(templateSide) +
                            " patch, correlation at least " +
                            report::shortNumber(AlignedPoint::minScore, 6)
                      : "off"}};
    if (summary.start)
        settings.emplace_back(settingName(&Options::start),
                              report::shortNumber(*summary.start, 9) + " s");
    if (summary.duration)
        settings.emplace_back(settingName(&Options::duration),
                              report::shortNumber(*summary.duration, 9) + " s");
    if (summary.maxFrames)
        settings.emplace_back(settingName(&Options::maxFrames), std::to_string(*summary.maxFrames));
    if (summary.start || summary.duration || summary.maxFrames)
        settings.emplace_back("frames tracked",
                              report::shortNumber(summary.firstTime, 9) + " s to " +
                                  report::shortNumber(summary.lastTime, 9) + " s");
    return settings;
}

report::RunReport reportOf(const TrackRun& run, const TrackSummary& summary,
                           const RunRecorder& recorder)
{
    report::RunReport page;
    page.inputs = run.builtInScene ? std::vector<std::string>{summary.input} : summary.inputs;
    page.settings = reportedSettings(run.tracker, summary);
    page.width = summary.width;
    page.height = summary.height;
    page.totalSeconds = summary.totalSeconds;
    recorder.finish(page);
    return page;
}

// The text summary on standard output, or beside the messages when standard
// output holds the tracks or the video; whole, among those of other inputs.
void printTextSummary(const TrackRun& run, const TrackSummary& summary)
{
    std::ostringstream text;
    printText(text, summary);
    if (!run.summaryBesideMessages)
        printOutput(text.str());
    else
        std::fputs(text.str().c_str(), messageStream());
}

InputOutcome trackOne(const Options& options, const InputRole& role)
{
    const auto begin = std::chrono::steady_clock::now();
    const TrackRun run = resolveTrackRun(options, role);
    // Before any output is staged: a load that ends the process (a library's
    // initialiser out of memory) leaves nothing behind.
    if (run.writesImages)
        imageCodecs();
    std::unique_ptr<FrameSource> source = openInput(run);
    const std::unique_ptr<FrameViewer> viewer = viewerOf(run, source->info());
    // Checked, and their temporary places made, before any frame is read.
    std::unique_ptr<TracksFile> tracks;
    if (run.tracks)
        tracks = std::make_unique<TracksFile>(*run.tracks, source->info().files, role.tracksInput);
    std::unique_ptr<StagedFile> summaryFile;
    if (!run.summaryFile.empty())
        summaryFile = std::make_unique<StagedFile>(run.summaryFile, source->info().files);
    std::optional<ReportFile> reportFile;
    if (!run.reportFile.empty())
        reportFile.emplace(run.reportFile, source->info().files);
    std::unique_ptr<DrawStage> output = openDrawStage(run, source->info(), viewer || reportFile);
    source->checkFrames();
    if (!run.threads.sequential)
        source = readAhead(std::move(source), run.dropLate.value_or(source->info().paced),
                           run.reading.stop);

    std::optional<Frame> first = source->next();
    if (!first)
        throw UserError(source->info().name, "holds no frames");
    if (run.tracker.refine)
        checkRefinable(first->grey, source->info().name);
    TrackSummary summary = summaryOf(run, source->info());
    RunRecorder recorder;
    {
        Progress progress(source->info().frames, !run.progressLine);
        trackFrames(*source, std::move(*first), settingsOf(run),
                    {output.get(), tracks.get(), viewer.get(), reportFile ? &recorder : nullptr,
                     [&progress] { progress.advance(); }},
                    summary);
    }
    // A run that finishes on a stop, stopped before its first frame was
    // tracked, has nothing to finish: it is abandoned like any other.
    const bool finishes = run.stopPolicy == StopPolicy::finish && summary.frames > 0;
    if (!finishes)
        run.reading.stop.throwIfAsked();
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
        reportFile->write(reportOf(run, summary, recorder));
    if (summaryFile) {
        std::ostringstream json;
        printJson(json, summary, nullptr);
        summaryFile->write(json.str());
        summaryFile->finish();
    }
    if (run.json) {
        std::ostringstream json;
        printJson(json, summary, run.oneOfMany ? "done" : nullptr);
        printOutput(json.str());
    } else if (!run.quiet) {
        printTextSummary(run, summary);
    }
    if (const int signal = run.reading.stop.signal(); signal && finishes)
        throw Interrupted(signal, true);
    return {summary.frames, shortfall};
}

}  // namespace

int runTrack(const Options& options)
{
    return runInputs(options, trackOne);
}

}  // namespace zamcv
