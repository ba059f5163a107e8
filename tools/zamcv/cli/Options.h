// Options: what the command line of a zamcv command gave, parsed and
// range-checked. Each field's initial value is the option's default; which
// command takes which option, and what it means, is in OptionTable.
#pragma once

#include "input/PixelLimit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

struct Options
{
    std::vector<std::string> operands;  // the arguments that are not options, in order
    std::vector<std::string> given;     // the long names of the options given, in order
    std::string output;                 // -o; empty: no annotated output; "-": standard output
    bool quiet = false;                 // no progress, text summary or notes
    bool json = false;
    bool csv = false;
    int maxPixels = defaultMaxPixels;  // of an input image or frame, read from its header

    // Detection: FindCorner's settings.
    int maxCorners = 200;
    double quality = 0.01;
    double minDistance = 10;
    bool refine = false;

    // Tracking.
    int window = 10;             // half-size: a (2 * window + 1)-pixel square patch
    double fbCheckPx = 1;        // the forward-backward check's largest miss kept; 0: no check
    bool noAlign = false;        // the flow's positions, without re-aligning each patch
    int minPoints = 0;           // 0: re-detect when fewer than half the last count remain
    int detectEvery = 0;         // 0: re-detect only when too few points remain
    double fps = 0;              // of a video output; 0: the input's own times
    int crf = 20;                // an H.264 output's constant rate factor
    int qscale = 2;              // an MJPEG output's quantiser
    std::string format = "mkv";  // the container of -o - (standard output)
    int trail = 10;              // positions per trail, 0 for none
    std::string tracks;          // the tracks file, "-" for standard output, or empty
    std::string tracksFormat;    // of --tracks -: "csv" (when empty) or "jsonl"
    std::string summary;         // the JSON summary's file, or empty
    bool sequential = false;     // read, track and write on one thread
    bool noOverlay = false;      // no line of text on the annotated frames
    std::string show;            // a preview window: "paced" at the source's rate, "fast", or none
    std::string report;          // the HTML report, or empty
    int startNumber = -1;        // a pattern's first index; -1: the first of 0 to 4 found
    std::int64_t start = -1;     // microseconds on the input's clock; -1: from the first frame
    std::int64_t duration = -1;  // microseconds from the first frame tracked; -1: to the end
    int maxFrames = 0;           // frames tracked at most; 0: all
    double timeout = 10;         // seconds a network input may keep us waiting
    std::optional<bool>
        dropLate;               // drop the frames tracking falls behind on; unset: for paced inputs
    bool noAutorotate = false;  // a video's frames as stored, not turned upright

    // Many inputs.
    std::string inputsFrom;     // a file of inputs, one a line; "-": standard input
    int jobs = 0;               // inputs tracked at once; 0: as many as there are cores
    bool skipExisting = false;  // skip an input whose every output exists
    std::string status;         // the JSON Lines file of each input's end, or empty

    // Matching.
    std::string method = "TM_CCOEFF_NORMED";  // one of matchMethods
    int top = 0;                              // 0: the best place only
};

}  // namespace zamcv
