// OptionTable: the entries of every option, in the order help lists them, and
// the texts made from their ranges and defaults.
#include "cli/OptionTable.h"

#include <VideoWriter.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace zamcv {

// Holds the options as entries of a static table, next to the general items, exit codes and
// matching methods, and turns an entry's range and default into text. An entry ties its names to a
// field of Options through a pointer to member, carries a mask of the commands that take it, and
// may have rules that test an Options with the small predicates here. The table is built on first
// use, when helpers supply the texts that depend on the video writer or the method list. Help and
// the manual page both read these tables, so a changed entry changes both.
const char* const derivedDefault = nullptr;
// The two markers must stay distinct. derivedDefault is null and makes defaultText read the
// field's initial value; any other entry holds a pointer to a text, which defaultText
// dereferences.
const char* const noDefault = "";

namespace {

// For entries whose limits and wording suit both commands; optionsOf tests the mask with a bitwise
// and, so one entry is listed under each. An option worded differently per command, like
// --max-corners, has an entry for each instead.
const unsigned detecting = trackCommand | cornersCommand;

// Gives up to six significant digits without trailing zeros: 100000 stays 100000 and 0.5 stays
// 0.5, while 1e9 becomes 1e+09. A %g result is about 13 characters at the longest, well inside the
// buffer.
std::string number(double value)
{
    std::array<char, 32> text;
    std::snprintf(text.data(), text.size(), "%g", value);
    return text.data();
}

// The field's initial value, as help shows it.
struct DefaultText
{
    // std::visit needs an overload for each type a Target can hold, so a new field type needs one
    // here. Flags give an empty text; with derivedDefault their help would read "(default )", so
    // such entries take noDefault or a text of their own.
    std::string operator()(bool Options::*) const { return {}; }
    std::string operator()(std::optional<bool> Options::*) const { return {}; }
    // A fresh Options is made and read through the member pointer, so a changed initial value
    // there changes the help without an edit to the table.
    std::string operator()(int Options::*field) const { return std::to_string(Options().*field); }
    std::string operator()(double Options::*field) const { return number(Options().*field); }
    std::string operator()(std::string Options::*field) const { return Options().*field; }
    std::string operator()(std::int64_t Options::*) const { return {}; }  // times show a text
};

// What the rules between options look at.
bool printsTracks(const Options& options)
{
    // The table uses this test both ways: --tracks-format requires it to hold, while -o and --json
    // conflict with it because standard output can carry only one of them.
    return options.tracks == "-";
}
bool writesToStandardOutput(const Options& options)
{
    return options.output == "-";
}
bool hasInput(const Options& options)
{
    // Without operands the built-in sequence is tracked, which is why --start requires this.
    return !options.operands.empty();
}
bool drawsPictures(const Options& options)
{
    // An empty string counts as not given, for the mode in show as for the two paths. Any one of
    // the three gives --trail something to be drawn on.
    return !options.output.empty() || !options.show.empty() || !options.report.empty();
}

// The format of the video that -o writes ("H.264", "MJPEG"...), or empty for
// an output that is not a video.
std::string videoFormatOf(const Options& options)
{
    // Standard output has no file name to take an extension from, so one is made up: a format of
    // mkv is looked up as video.mkv. The same lookup then serves files and the stream, and the
    // rules of --crf and --qscale follow --format.
    if (options.output == "-")
        return video::writtenFormat("video." + options.format);
    return video::writtenFormat(options.output);
}

bool writesVideo(const Options& options)
{
    return !videoFormatOf(options).empty();
}
bool writesH264(const Options& options)
{
    // The name must match the spelling video::writtenFormat returns, and the table passes the same
    // one to qualityRefusal. With another spelling the requirement of --crf would fail for every
    // output.
    return videoFormatOf(options) == "H.264";
}
bool writesMjpeg(const Options& options)
{
    return videoFormatOf(options) == "MJPEG";
}

// The refusal of a quality option for a video that its codec does not take.
const char* qualityRefusal(const char* format)
{
    // Table entries keep plain char pointers, so the strings need an owner that outlives them. A
    // map's nodes do not move when another is added, so the pointer handed out for H.264 stays
    // valid after MJPEG is inserted; a growing vector of strings would not promise that.
    static std::map<std::string, std::string> refusals;
    // A format seen for the first time gets an empty string here, which the check below fills
    // once; later calls return the same text. The fixed "an" in it suits H.264 and MJPEG, and a
    // name that takes "a" would need different wording.
    std::string& refusal = refusals[format];
    if (refusal.empty())
        refusal = std::string("has no effect without an ") + format + " video output (-o " +
                  video::extensionsWrittenAs(format) + ")";
    return refusal.c_str();
}

// -o's help, with the containers as the video writer's table lists them.
const char* trackOutputHelp()
{
    // Static because the entry for -o stores only the pointer. The container list is joined in on
    // the first call, so the help follows the video writer's table.
    static const std::string help =
        "the annotated output: an image file such as out.png (the last frame), a video file "
        "ending in " +
        video::containerList() +
        ", or a folder (every frame, as frame_0000.png "
        "...; created when missing). A video keeps the input's own frame times where its "
        "container holds them; --fps gives it a constant rate instead. OUT - writes the video "
        "on standard output, as Matroska (--format chooses another). A file or folder is "
        "written under a temporary name beside OUT and put in place when complete, so a failed "
        "or stopped run leaves an earlier OUT as it was. An OUT that is a symbolic link stays "
        "one (the file it points to is replaced); a hard link to OUT is broken, as OUT becomes "
        "a new file. Without -o nothing is written.";
    return help.c_str();
}

std::vector<const char*> methodNames()
{
    // The pointers are those held in matchMethods' static list, so they outlive this vector. A
    // method added there joins the choices of --method, in that list's order, without a change
    // here.
    std::vector<const char*> names;
    for (const MatchMethod& method : matchMethods())
        names.push_back(method.name);
    return names;
}

}  // namespace

// Entries are filled by position: names, value placeholder, field, range, choices, help, default,
// commands, then optionally the option negated, the value used when none is given, and the rules.
// An unused optional field is written as nullptr to reach a later one. One name may have several
// entries, such as the four for --json, but their command masks must not overlap, or optionsOf
// would list the option twice for a command. The vector is static and const, which lets callers
// keep pointers to its entries. Its order is the order of help, usage and manual page.
const std::vector<OptionEntry>& optionTable()
{
    // The entries are laid out by hand, a few fields a line, as they read best.
    // clang-format off
    static const std::vector<OptionEntry> table = {
        {{"-o"}, "OUT", &Options::output, {}, {},
         trackOutputHelp(),
         noDefault, trackCommand, nullptr, nullptr,
         {{conflicts, "--tracks -", printsTracks,
           "cannot be given with --tracks -: both would be written on standard output", "-"}}},
        {{"-o"}, "OUT", &Options::output, {}, {},
         "the annotated image, an image file such as out.png, replaced whole like track's OUT "
         "(a hard link to it is broken)", noDefault,
         cornersCommand | matchCommand},
        {{"--tracks"}, "FILE", &Options::tracks, {}, {},
         "every point of every frame, one row each: track id, frame index, the frame's time in "
         "seconds from the input's start, x, y, state (new, "
         "tracked, lost or left: a lost point at its last position, a point that left the frame "
         "at its first position outside it, or where its patch no longer fits), fb_error, the "
         "forward-backward distance in pixels of a tracked point (empty otherwise and without "
         "the check) and score, the correlation of a tracked point's aligned patch with its "
         "template (empty otherwise and with --no-align). FILE ending in .csv "
         "is CSV with a header line, in .jsonl one JSON object per line (in any case: .CSV too). "
         "Positions have 9 significant digits: they read back exactly. Written under a temporary "
         "name and put in place like OUT. FILE - prints the rows on standard output.",
         noDefault, trackCommand},
        {{"--tracks-format"}, "FORMAT", &Options::tracksFormat, {}, {"csv", "jsonl"},
         "the format of --tracks - (a tracks file's extension gives its own)", "csv",
         trackCommand, nullptr, nullptr,
         {{requires, "--tracks -", printsTracks,
           "has no effect without --tracks - (a tracks file's extension gives its format)"}}},
        {{"--summary"}, "FILE", &Options::summary, {}, {},
         "write the summary as one JSON object (as --json prints it) to FILE, under a temporary "
         "name put in place like OUT",
         noDefault, trackCommand},
        {{"--max-corners"}, "N", &Options::maxCorners, Range{1, 100000}, {},
         "at most N corners per detection", derivedDefault, trackCommand},
        {{"--max-corners"}, "N", &Options::maxCorners, Range{1, 100000}, {},
         "at most N corners", derivedDefault, cornersCommand},
        // At 1 no corner passes: OpenCV keeps only corners above quality times the strongest.
        {{"--quality"}, "Q", &Options::quality, Range{0, 1, false, false}, {},
         "corners not stronger than Q times the strongest are dropped", derivedDefault,
         detecting},
        {{"--min-distance"}, "D", &Options::minDistance, Range{0, 10000}, {},
         "least distance in pixels between corners", derivedDefault, detecting},
        {{"--window"}, "W", &Options::window, Range{1, 100}, {},
         "half-size of the tracking window: each point is matched over a (2W+1) x (2W+1) patch",
         derivedDefault, trackCommand},
        {{"--refine"}, nullptr, &Options::refine, {}, {},
         "refine detected corners to sub-pixel accuracy (frames of at least 15x15)", noDefault,
         trackCommand},
        {{"--refine"}, nullptr, &Options::refine, {}, {},
         "refine the corners to sub-pixel accuracy (images of at least 15x15)", noDefault,
         cornersCommand},
        {{"--fps"}, "F", &Options::fps, Range{0, 1000, false, true}, {},
         "a constant frame rate for a video output, each frame shown for 1/F s",
         "the input's own frame times, 10 a second for images", trackCommand, nullptr, nullptr,
         {{requires, "-o out.avi", writesVideo,
           "has no effect without a video output (-o ending in a video extension, or -o -)"}}},
        {{"--crf"}, "N", &Options::crf, Range{0, 51}, {},
         "the quality of an H.264 video output: libx264's constant rate factor, lower for "
         "better and larger",
         derivedDefault, trackCommand, nullptr, nullptr,
         {{requires, "-o out.mp4", writesH264, qualityRefusal("H.264")}}},
        {{"--qscale"}, "N", &Options::qscale, Range{2, 31}, {},
         "the quality of an MJPEG video output: its quantiser, lower for better and larger",
         derivedDefault, trackCommand, nullptr, nullptr,
         {{requires, "-o out.avi", writesMjpeg, qualityRefusal("MJPEG")}}},
        {{"--format"}, "NAME", &Options::format, {}, video::streamableFormats(),
         "the container of -o -, the video on standard output", derivedDefault, trackCommand,
         nullptr, nullptr,
         {{requires, "-o -", writesToStandardOutput,
           "has no effect without -o - (a video file's extension gives its container)"}}},
        {{"--fb-check"}, "PX", &Options::fbCheckPx, Range{0, 10000, false, true}, {},
         "track each point back into the frame before and drop it (as lost) when it misses its "
         "start by more than PX pixels",
         derivedDefault, trackCommand},
        {{"--no-fb-check"}, nullptr, &Options::fbCheckPx, {}, {},
         "keep every point OpenCV follows, without the forward-backward check", noDefault,
         trackCommand, "--fb-check"},
        {{"--no-align"}, nullptr, &Options::noAlign, {}, {},
         "keep the positions the flow gives. By default each point's 31x31 patch, as it was "
         "where the point was found, is aligned into every frame with an affine warp that "
         "maximises their correlation, so that tracks do not drift under rotation, zoom or "
         "perspective; a point ends as lost when its correlation falls below 0.9 or its warp "
         "shrinks, grows or shears too far, and as left when its patch no longer fits in the "
         "frame. Corners too near the edge for their patch are not taken.",
         noDefault, trackCommand},
        {{"--min-points"}, "N", &Options::minPoints, Range{1, 100000}, {},
         "detect new corners when fewer than N points remain",
         "fewer than half of those held after the last detection", trackCommand},
        {{"--detect-every"}, "N", &Options::detectEvery, Range{1, 100000}, {},
         "also detect new corners at frames N, 2N, 3N ...; new corners keep --min-distance from "
         "the points still tracked",
         "only when too few remain", trackCommand},
        {{"--trail"}, "K", &Options::trail, Range{0, 10000}, {},
         "trails of each track's last K positions, 0 for none", derivedDefault, trackCommand,
         nullptr, nullptr,
         {{requires, "-o out.png", drawsPictures,
           "has no effect without a picture output (-o, --show or --report)"}}},
        {{"--method"}, "NAME", &Options::method, {}, methodNames(), "OpenCV's comparison",
         derivedDefault, matchCommand},
        {{"--top"}, "N", &Options::top, Range{1, 1000}, {},
         "the N best places whose boxes do not overlap, best first", noDefault, matchCommand},
        {{"--json"}, nullptr, &Options::json, {}, {},
         "print the summary as one JSON object instead of text", noDefault, trackCommand,
         nullptr, nullptr,
         {{conflicts, "--tracks -", printsTracks,
           "cannot be given with --tracks -, which prints the tracks on standard output; "
           "--summary FILE writes the JSON summary"},
          {conflicts, "-o -", writesToStandardOutput,
           "cannot be given with -o -, which writes the video on standard output; --summary "
           "FILE writes the JSON summary"}}},
        {{"--json"}, nullptr, &Options::json, {}, {}, "print the corners as one JSON object",
         noDefault, cornersCommand},
        {{"--json"}, nullptr, &Options::json, {}, {}, "print the result as one JSON object",
         noDefault, matchCommand},
        {{"--json"}, nullptr, &Options::json, {}, {},
         "print what every input holds as one JSON object", noDefault, infoCommand},
        {{"--csv"}, nullptr, &Options::csv, {}, {},
         "print the corners as CSV: a header line x,y, then a row per corner", noDefault,
         cornersCommand, nullptr, nullptr, {{conflicts, "--json"}}},
        {{"-q", "--quiet"}, nullptr, &Options::quiet, {}, {},
         "no progress line, no text summary and no notes; --json is still printed", noDefault,
         trackCommand},
        {{"-q", "--quiet"}, nullptr, &Options::quiet, {}, {}, "print nothing but --json or --csv",
         noDefault, cornersCommand},
        {{"-q", "--quiet"}, nullptr, &Options::quiet, {}, {}, "print nothing but --json",
         noDefault, matchCommand},
        {{"--start-number"}, "N", &Options::startNumber, Range{0, 1e9}, {},
         "the index of a frame pattern's first frame (img%03d.png from img005.png: 5)",
         "the first of 0 to 4 that exists", trackCommand},
        {{"--start"}, "TIME", &Options::start, Range{0, 1e9}, {},
         "track from the first frame at or after TIME, in seconds (12.5) or [HH:]MM:SS[.mmm] "
         "from the input's start, as ffmpeg's -ss before -i: a video seeks to the key frame "
         "before it where it can and decodes on from there; image frames are 1/10 s apart",
         "the first frame", trackCommand, nullptr, nullptr,
         {{requires, "in.mp4", hasInput,
           "needs an INPUT: the built-in sequence is tracked from its first frame"}}},
        {{"--duration"}, "TIME", &Options::duration, Range{0, 1e9, false, true}, {},
         "track the frames less than TIME after the first one tracked, as ffmpeg's -t",
         "to the end", trackCommand},
        {{"--frames"}, "N", &Options::maxFrames, Range{1, 1e9}, {},
         "track at most N frames, as ffmpeg's -frames:v; with --duration, the first limit "
         "reached ends the run",
         "all", trackCommand},
        // FFmpeg's socket timeouts are int microseconds: up to 2147 s.
        {{"--timeout"}, "SECONDS", &Options::timeout, Range{0, 1000, false, true}, {},
         "the longest wait for a network input (http://, https://, rtsp://, udp://, tcp://): to "
         "connect, and then for each packet; the run then ends with one line",
         derivedDefault, trackCommand | infoCommand},
        {{"--drop-late"}, nullptr, &Options::dropLate, {}, {},
         "when tracking falls behind the input (the read-ahead queue has stayed full for a "
         "second), drop the frames waiting in it, oldest first, until tracking catches up, "
         "rather than wait for it; a short stall or a burst loses nothing, and the summary "
         "counts the frames dropped",
         "on for network streams and cameras", trackCommand, nullptr, nullptr,
         {{conflicts, "--sequential", nullptr,
           "has no effect with --sequential, which reads each frame only when the one before "
           "is tracked"}}},
        {{"--no-drop-late"}, nullptr, &Options::dropLate, {}, {},
         "track every frame of a network stream or camera too, however far behind", noDefault,
         trackCommand, "--drop-late"},
        {{"--no-autorotate"}, nullptr, &Options::noAutorotate, {}, {},
         "keep a video's frames as stored: by default a video whose display matrix asks for a "
         "turn (a phone's rotate=90) is turned upright before tracking, as ffmpeg shows it, so "
         "the tracks, the annotated frames and the report are all as the video is shown",
         noDefault, trackCommand},
        {{"--no-autorotate"}, nullptr, &Options::noAutorotate, {}, {},
         "describe a video as stored, not turned as its display matrix asks", noDefault,
         infoCommand},
        {{"--max-pixels"}, "N", &Options::maxPixels, Range{1, 1073741824}, {},
         "refuse an input image or frame of more than N pixels, before decoding it where its "
         "header gives its size (PNG, JPEG, BMP, PNM)",
         derivedDefault, trackCommand | cornersCommand | matchCommand},
        {{"--sequential"}, nullptr, &Options::sequential, {}, {},
         "read, track and write on one thread, one frame after the other. By default frames are "
         "decoded ahead, tracked in slices, and drawn and written behind, on threads of their "
         "own; the results are the same.",
         noDefault, trackCommand},
        {{"--no-overlay"}, nullptr, &Options::noOverlay, {}, {},
         "leave out the line of text at the top left of the annotated frames", noDefault,
         trackCommand},
        {{"--show"}, nullptr, &Options::show, {}, {"fast"},
         "watch the annotated frames in a window as they are tracked, at the input's frame rate "
         "(with =fast, each frame as soon as it is tracked): space pauses and resumes, n steps "
         "one frame while paused, q or Esc ends the run with every output finished. Refused "
         "without a display.",
         noDefault, trackCommand, nullptr, "paced"},
        {{"--report"}, "FILE", &Options::report, {}, {},
         "a page to judge the run by: FILE.html, one self-contained HTML file with the run's "
         "settings, points tracked, lost, left and new per frame, track lengths, forward-backward "
         "errors, times per frame and a few annotated key frames. Written under a temporary name "
         "and put in place like OUT.",
         noDefault, trackCommand},
        {{"--inputs-from"}, "FILE", &Options::inputsFrom, {}, {},
         "read inputs from FILE, one a line, after any INPUT given (- reads standard input); "
         "blank lines and lines that start with # are skipped. Each line is one input, an "
         "image too (which then fails alone, as one image is no sequence).",
         noDefault, trackCommand},
        {{"-j", "--jobs"}, "N", &Options::jobs, Range{1, 1024}, {},
         "track N inputs at once, each read, tracked and written on one thread of its own; "
         "with 1 (and with --show) they run one after another, each on the threads a single "
         "input takes",
         "one per core", trackCommand},
        {{"--skip-existing"}, nullptr, &Options::skipExisting, {}, {},
         "skip an input whose every output already exists. Outputs are put in place only when "
         "complete, so an existing one is a finished one: a stopped run, started again with "
         "this, goes on where it stopped.",
         noDefault, trackCommand},
        {{"--status"}, "FILE", &Options::status, {}, {},
         "write FILE as JSON Lines, one object per input as each ends: input, state (done, "
         "failed or skipped), reason (why it failed or was skipped, else null), outputs, frames "
         "and truncated (true when a video ended before the frame count its header declares)",
         noDefault, trackCommand},
    };
    // clang-format on
    return table;
}

const std::vector<GeneralItem>& generalItems()
{
    // generalHelp wraps these texts and the manual page escapes them for roff, so they carry no
    // layout or markup of their own. In the manual page a word of a term in capitals, like
    // COMMAND, is set in italics and other words in bold.
    static const std::vector<GeneralItem> items = {
        {"-h, --help", "this help; after a command, the command's options"},
        {"help COMMAND", "the same as zamcv COMMAND --help"},
        {"--version", "the versions of zamcv, ZamOpenCVTools, OpenCV and FFmpeg"},
        {"--name=value", "an option's value; also given as --name value"},
        {"--", "ends the options, so that a file name may begin with -"},
    };
    return items;
}

const std::vector<ExitStatus>& exitStatuses()
{
    // These texts describe codes that currentFailure and others produce, so the two must change
    // together. A stop is 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15
    // and gives 143. Help indents the codes by 2 and puts the meaning at column 12, so codes of up
    // to 8 characters, as "130, 143" is, keep it on their line.
    static const std::vector<ExitStatus> statuses = {
        {"0", "done (with many inputs: every input done or skipped), or help printed"},
        {"1", "a fault of the tool"},
        {"2", "bad input, output or option: one line on standard error names it, and no output "
              "is left behind; with many inputs, a usage error or no input done"},
        {"3", "many inputs, some done and some failed: each failure has its line, and a last "
              "line counts them and names the inputs that failed"},
        {"130, 143", "stopped by SIGINT or SIGTERM: nothing is written, but a live input's run "
                     "(standard input, a URL, a camera) ends with every output finished; with "
                     "many inputs, those already done keep their outputs, and the last line says "
                     "how many"},
    };
    return statuses;
}

const std::vector<MatchMethod>& matchMethods()
{
    // Each name is paired with OpenCV's own constant, so the pairing relies neither on the
    // constants' numeric values nor on the order here. The order decides how help lists the
    // choices.
    static const std::vector<MatchMethod> methods = {
        {"TM_SQDIFF", cv::TM_SQDIFF}, {"TM_SQDIFF_NORMED", cv::TM_SQDIFF_NORMED},
        {"TM_CCORR", cv::TM_CCORR},   {"TM_CCORR_NORMED", cv::TM_CCORR_NORMED},
        {"TM_CCOEFF", cv::TM_CCOEFF}, {"TM_CCOEFF_NORMED", cv::TM_CCOEFF_NORMED},
    };
    return methods;
}

// Goes from a field back to the name that sets it. --fb-check and --no-fb-check share fbCheckPx,
// so negations are skipped and the answer is --fb-check. Where several commands have an entry for
// the field, the first in the table answers, which works because those entries share one name. The
// result is null when no entry has the field, so callers must not build a std::string from it
// unchecked.
const char* optionNameOf(Target field)
{
    // Comparing two Target values checks the member's type before the pointer, so an int field is
    // never taken for a double one.
    for (const OptionEntry& option : optionTable())
        if (option.target == field && !option.negates)
            return nameOf(option);
    return nullptr;
}

// An entry with neither choices nor a range, such as a plain flag or a file option, gives an empty
// text, and optionText then leaves out the comma too.
std::string rangeText(const OptionEntry& option)
{
    // This has to come before the choices: --show has the choice fast, and its term already ends
    // in "[=fast]", so the list would repeat it.
    if (option.missingValue)
        return {};  // the term gives the values
    if (!option.choices.empty()) {
        std::string text = "one of ";
        // The choices csv and jsonl give "one of csv or jsonl"; three choices a, b and c give "one
        // of a, b or c". Testing for the first place before the last keeps a single choice free of
        // "or".
        for (std::size_t i = 0; i < option.choices.size(); ++i)
            text += (i == 0                           ? ""
                     : i + 1 == option.choices.size() ? " or "
                                                      : ", ") +
                    std::string(option.choices[i]);
        return text;
    }
    if (!option.range)
        return {};
    const Range& range = *option.range;
    if (range.lowIncluded && range.highIncluded)
        return number(range.low) + " to " + number(range.high);
    // An excluded end needs the placeholder to carry the signs: --quality, open at both ends,
    // gives "0 < Q < 1", and --fps, open only at 0, gives "0 < F <= 1000". An entry with such a
    // range must therefore have a value name, as a null pointer cannot be appended to a string.
    return number(range.low) + (range.lowIncluded ? " <= " : " < ") + option.value +
           (range.highIncluded ? " <= " : " < ") + number(range.high);
}

// Needs only the range and no placeholder, so the ends are told by brackets, square for included
// and round for excluded: the range of --fps gives "(0, 1000]" and that of --quality "(0, 1)".
std::string intervalText(const Range& range)
{
    return (range.lowIncluded ? "[" : "(") + number(range.low) + ", " + number(range.high) +
           (range.highIncluded ? "]" : ")");
}

// The leading space lets optionText append the result directly. A value read from Options follows
// "default", a written text follows "default:".
std::string defaultText(const OptionEntry& option)
{
    // The null marker must be caught here, before the next test dereferences the pointer.
    if (option.shownDefault == derivedDefault)
        return " (default " + std::visit(DefaultText(), option.target) + ")";
    // Looks at the first character, so an empty text counts as no default. The text csv of
    // --tracks-format gives " (default: csv)".
    if (*option.shownDefault)
        return std::string(" (default: ") + option.shownDefault + ")";
    return {};
}

}  // namespace zamcv
