// CommandTable: every zamcv command with its runner, its operands and the
// texts of its help.
#include "commands/Commands.h"

#include <VideoWriter.h>

#include <algorithm>
#include <limits>

namespace zamcv {

namespace {

// A raw string keeps its line breaks, so the lines are wrapped by hand here. The text starts right
// after the opening parenthesis, as a break there would put an empty line first.
const char* const trackDescription =
    R"(Finds corners in the first frame and tracks them from frame to frame with
pyramidal Lucas-Kanade flow, each step checked by tracking back (--fb-check).
When too few points are left (--min-points), and every N frames with
--detect-every, new corners are added. Every point has a track id, kept while
it is tracked and never given to another point. A point that is not found, or
fails the check, ends as lost; one tracked to outside the frame, as left.

In the annotated frames (in colour when the input is) each track has a colour
of its own: a cross marks where it is, a trail joins its last positions. A red
circle marks where a point was lost, for 5 frames. The line at the top left
gives the frame index and the points tracked, lost and newly found in it
(--no-overlay leaves it out).
)";

// Restates in words what filledName does with {stem}, {dir} and {index}, so the two must change
// together. As an example of the padding, the fourth of 12 inputs has index 3 and a count two
// digits wide, which makes {index} 03.
const char* const trackEpilogue =
    R"(The summary gives the frames, the corners found, the points tracked per frame,
the time per frame for detection and tracking, the frames per second of the
whole run and, for the built-in sequence, the distance of the tracked points
from the true motion. On a terminal a progress line shows on standard error.

Many inputs (several INPUTs, or --inputs-from) are tracked each on its own,
--jobs at a time; two or more image files and nothing else are one sequence.
Output names take fields: {stem}, the input's file name without folder or
extension; {dir}, its folder as given (an absolute one without its leading /,
a live input's is .); {index}, its position from 0, zero-padded to the width
of the count. The folders a name needs are made. Names that two inputs share,
that leave the folder their template starts in (through ..), or that need the
stem of a name that has none (...avi) are refused before any work. A tracks
file without a field holds the rows of every input, with a first column input.
An input that fails stops no other; the last line counts the inputs done and
names those that failed.
)";

// One long line made of adjacent literals, unlike the raw strings around it. The compiler joins
// them with nothing between, so a piece that ends at a word must carry its own trailing space.
const char* const inputHelp =
    "a video file, two or more image files, a folder of image frames (read in natural order: "
    "f2 before f10), or a frame pattern such as frame_%04d.png (numbered on from the first of "
    "0 to 4 found, or from --start-number). A live input has no known end: - reads a video "
    "from standard input (any container FFmpeg reads from a pipe), a URL starting with "
    "http://, https://, rtsp://, udp:// or tcp:// a network stream (file: a file), and "
    "/dev/videoN (on Windows video=NAME) a camera; Ctrl-C or SIGTERM ends its run with every "
    "output finished. The "
    "frames of a folder or pattern must share one size. Colour input is tracked in grey and "
    "annotated in colour. Without INPUT a built-in sequence is tracked: a textured scene under "
    "a known motion, so that the tracking error can be measured.";

const char* const cornersDescription =
    R"(Finds the strongest corners of one image, prints how many (or lists them), and
marks each with a cross.
)";

// The rule of lowest and highest given here is the one lowestIsBest applies when bestPlaces picks
// a place; a new method has to agree with both.
const char* const matchDescription =
    R"(Finds where TEMPLATE fits best in IMAGE and prints the top-left corner of that
place and its score; OUT shows the place outlined, with a cross at its centre.
The best place is the lowest score for the TM_SQDIFF methods and the highest
for the others.
)";

// The first frame of an image sequence is the exception named at the end because imagesInfo takes
// the size from that decoded frame.
const char* const infoDescription =
    R"(Prints what each input holds: the container, the codec, the frame size (as
shown, after the turn a video's display matrix asks for, unless
--no-autorotate), the frame rate (as a fraction and as a number), the frame
count and the duration where the container gives them, and whether the input
is live. Image frames (a folder, a pattern, one image) are described as track
reads them: images, 10 frames a second, the size of the first frame. Nothing
is decoded beyond what opening a video takes, or an image sequence's first
frame.
)";

// Shared by corners and match: both search the grey picture of the frame they read and draw on its
// colour one.
const char* const searchedImage = "the image to search (searched in grey, marked in colour)";

}  // namespace

// The table is built on the first call and lives until the program ends. Being const, it never
// moves its entries, so a pointer to one stays valid. The two numbers in an entry are the fewest
// and the most operands, worded for the user by the text after them. The runners rely on them:
// runMatch reads operands[0] and operands[1] with no check of its own, which holds because its
// entry says 2, 2. The last field is null for a command that has no epilogue.
const std::vector<CommandEntry>& commandTable()
{
    // The entries are laid out by hand, a few fields a line, as they read best.
    // clang-format off
    static const std::vector<CommandEntry> table = {
        {"track", trackCommand, runTrack,
         "find corners and track them through a video or image sequence (a built-in sequence "
         "without input)",
         "[INPUT...]", {{"INPUT", inputHelp}}, 0, std::numeric_limits<std::size_t>::max(),
         "any number of INPUTs", trackDescription, trackEpilogue},
        {"corners", cornersCommand, runCorners, "mark the corners of one image", "IMAGE",
         {{"IMAGE", searchedImage}}, 1, 1, "one IMAGE", cornersDescription, nullptr},
        {"match", matchCommand, runMatch, "find a template in an image", "IMAGE TEMPLATE",
         {{"IMAGE", searchedImage},
          {"TEMPLATE", "the image to look for; no wider and no taller than IMAGE"}},
         2, 2, "an IMAGE and a TEMPLATE", matchDescription, nullptr},
        {"info", infoCommand, runInfo, "describe inputs: container, codec, size, rate",
         "INPUT...", {{"INPUT", "any input track takes, each on its own: a video file, a folder of image frames, a frame pattern, an image file, - (standard input), a network URL or a camera"}}, 1, std::numeric_limits<std::size_t>::max(),
         "one or more INPUTs", infoDescription, nullptr},
    };
    // clang-format on
    return table;
}

// The whole name must match, case included: neither "tra" nor "Track" finds track.
const CommandEntry* findCommand(const std::string& name)
{
    // Kept as a reference, since a copy would die on return and leave the caller with a dangling
    // pointer.
    const std::vector<CommandEntry>& commands = commandTable();
    const auto found =
        std::find_if(commands.begin(), commands.end(),
                     [&name](const CommandEntry& command) { return name == command.name; });
    // end() refers to no entry and must not be dereferenced, so it is turned into null before the
    // iterator becomes a plain pointer into the table.
    return found == commands.end() ? nullptr : &*found;
}

}  // namespace zamcv
