// TrackRun: each setting of a run from the options that give it, with the
// command line's sentinels ("-", no INPUT, unset) turned into what they mean.
#include "commands/TrackRun.h"

#include "cli/Signals.h"
#include "detail/Utf8Path.h"
#include "input/LiveInput.h"

#include <cmath>

namespace zamcv {

namespace {

// --fps as an exact rational: the smallest denominator up to 1001 that gives
// it to within a millionth (29.97 is 2997/100), else thousandths.
video::Rational rateOf(double fps)
{
    // The difference is the rate's error times den, so scaling the tolerance by den keeps it a
    // millionth of a frame per second. For example, 29.97003 fits no smaller denominator and gives
    // 30000/1001.
    for (int den = 1; den <= 1001; ++den)
        if (const double num = std::round(fps * den); std::abs(num - fps * den) < 1e-6 * den)
            return {static_cast<int>(num), den};
    return {static_cast<int>(std::round(fps * 1000)), 1000};
}

TrackSettings trackerOf(const Options& options)
{
    // The tracker's threads and buildsAhead stay at their defaults here; resolveTrackRun sets them
    // once the threads are planned.
    TrackSettings tracker;
    tracker.maxCorners = options.maxCorners;
    tracker.quality = options.quality;
    tracker.minDistance = options.minDistance;
    tracker.window = options.window;
    tracker.refine = options.refine;
    tracker.fbCheckPx = options.fbCheckPx;
    tracker.minPoints = options.minPoints;
    tracker.detectEvery = options.detectEvery;
    tracker.align = !options.noAlign;
    return tracker;
}

Window windowOf(const std::string& show)
{
    if (show.empty())
        return Window::none;
    return show == "fast" ? Window::fast : Window::paced;
}

// A live input (standard input, a URL, a camera) has no end but a stop.
StopPolicy stopPolicyOf(const std::vector<std::string>& inputs)
{
    // The size test comes first because front() needs a non-empty list: with no INPUT the built-in
    // scene runs, and a stop abandons it.
    return inputs.size() == 1 && liveInputOf(inputs.front()) ? StopPolicy::finish
                                                             : StopPolicy::abandon;
}

}  // namespace

InputSettings inputSettingsOf(const Options& options)
{
    // Negative start number, start and duration mean unset, so an explicit 0 is kept; for
    // maxFrames 0 also means unset.
    InputSettings settings;
    if (options.startNumber >= 0)
        settings.startNumber = options.startNumber;
    if (options.start >= 0)
        settings.range.start = options.start;
    if (options.duration >= 0)
        settings.range.duration = options.duration;
    if (options.maxFrames > 0)
        settings.range.frames = options.maxFrames;
    settings.timeoutSeconds = options.timeout;
    settings.autorotate = !options.noAutorotate;
    settings.stop = signalStop();
    return settings;
}

TrackRun resolveTrackRun(const Options& options, const InputRole& role)
{
    TrackRun run;
    run.inputs = options.operands;
    run.builtInScene = options.operands.empty();
    run.reading = inputSettingsOf(options);
    run.stopPolicy = stopPolicyOf(options.operands);
    run.dropLate = options.dropLate;

    // "-" stays in pictures as well as setting the flag, since openDrawStage takes an empty string
    // as no picture output.
    run.pictures = options.output;
    run.picturesToStandardOutput = options.output == "-";
    if (options.fps > 0)
        run.constantRate = rateOf(options.fps);
    run.video.writer.crf = options.crf;
    run.video.writer.qscale = options.qscale;
    run.video.pipeFormat = options.format;
    // trackOne loads the image codecs on this flag before it opens any output. A report sets it by
    // itself, even when the pictures go to a video or to standard output.
    run.writesImages =
        !options.report.empty() || (!options.output.empty() && !run.picturesToStandardOutput &&
                                    !isVideoName(pathOf(options.output)));
    if (!options.tracks.empty()) {
        TracksTarget tracks;
        tracks.standardOutput = options.tracks == "-";
        if (!tracks.standardOutput)
            tracks.path = options.tracks;
        tracks.jsonLines = options.tracksFormat == "jsonl";
        run.tracks = tracks;
    }
    run.summaryFile = options.summary;
    run.reportFile = options.report;
    run.window = windowOf(options.show);
    run.trail = options.trail;
    run.overlay = !options.noOverlay;

    run.json = options.json;
    run.oneOfMany = role.many;
    run.quiet = options.quiet;
    run.progressLine = !options.quiet && role.alone;
    // Reads run.tracks, so it must stay after the block that fills it.
    run.summaryBesideMessages =
        run.picturesToStandardOutput || (run.tracks && run.tracks->standardOutput);

    run.tracker = trackerOf(options);
    // Microseconds become seconds: 2500000 gives 2.5. These tests match those in inputSettingsOf;
    // if they differed, the summary would state another range than the one read.
    if (options.start >= 0)
        run.start = static_cast<double>(options.start) / 1e6;
    if (options.duration >= 0)
        run.duration = static_cast<double>(options.duration) / 1e6;
    if (options.maxFrames > 0)
        run.maxFrames = options.maxFrames;

    // An input among others tracks on its one thread.
    if (role.alone)
        run.threads = planTrackThreads(options.sequential);
    // Copied after the plan is made, or left at ThreadPlan's defaults when other inputs run;
    // copying earlier would lose the plan's values.
    run.tracker.threads = run.threads.tracking.slices;
    run.tracker.buildsAhead = run.threads.tracking.buildsAhead;
    return run;
}

}  // namespace zamcv
