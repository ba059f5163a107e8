// TrackRun: a zamcv track run as its options resolved it, once, after parsing:
// what is read, what is written and where, how points are tracked, on which
// threads, and what a stop does. The steps of the run read this, never the
// options or the command line's sentinels ("-", no INPUT).
//
//   const TrackRun run = resolveTrackRun(options);
//   if (run.builtInScene) ...          // rather than options.operands.empty()
//   if (run.tracks && run.tracks->standardOutput) ...   // rather than "-"
#pragma once

#include "cli/Options.h"
#include "cli/Threads.h"
#include "commands/Batch.h"
#include "input/OpenInput.h"
#include "output/Output.h"
#include "output/TracksFile.h"
#include "track/Tracker.h"

#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// What a stop request does to the run: a live input's run ends as at the
// input's end, with every output finished; any other is abandoned, leaving
// nothing.
enum class StopPolicy
{
    abandon,
    finish,
};

// The preview window of --show.
enum class Window
{
    none,
    paced,  // at the input's frame rate
    fast,   // each frame as soon as it is tracked
};

struct TrackRun
{
    // Read.
    std::vector<std::string> inputs;  // as typed; none for the built-in scene
    bool builtInScene = false;  // no INPUT: the scene of known motion, whose error is measured
    InputSettings reading;      // start number, range, network timeout, stop requests
    StopPolicy stopPolicy = StopPolicy::abandon;
    std::optional<bool> dropLate;  // unset: drop for inputs that come at their own pace

    // Written.
    std::string pictures;  // -o; empty: none
    bool picturesToStandardOutput = false;
    VideoSettings video;  // of a video output; its rate and times come from the input
    std::optional<video::Rational>
        constantRate;           // --fps: a constant rate instead of the input's times
    bool writesImages = false;  // image files: a picture output or the report's key frames
    std::optional<TracksTarget> tracks;
    std::string summaryFile;  // empty: none
    std::string reportFile;   // empty: none
    Window window = Window::none;
    int trail = 0;        // positions per trail
    bool overlay = true;  // the line of text on the drawing

    // Printed.
    bool json = false;       // the summary as JSON rather than text
    bool oneOfMany = false;  // one input of many: the JSON summary marks its state
    bool quiet = false;
    bool progressLine = false;  // not quiet, and no other input runs meanwhile
    // Standard output holds the tracks or the video: the text summary goes
    // beside the messages.
    bool summaryBesideMessages = false;

    // Tracked.
    TrackSettings tracker;
    // The part of the input asked for, for the summary: seconds and frames.
    std::optional<double> start, duration;
    std::optional<int> maxFrames;

    ThreadPlan threads;  // sequential while other inputs run meanwhile
};

// Resolves the options of one run (one INPUT, or none, or one sequence of
// images) in its role among the inputs; a run alone plans its threads for
// this process.
TrackRun resolveTrackRun(const Options& options, const InputRole& role);

// The settings of zamcv track's options --start-number, the range and
// --timeout; the reading ends at the program's stop request.
InputSettings inputSettingsOf(const Options& options);

}  // namespace zamcv
