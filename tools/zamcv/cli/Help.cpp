// Help: one text for the tool and one for each command, every option explained.
#include "cli/Help.h"

namespace zamcv {

namespace {

const char* const trackHelp = R"(usage: zamcv track [INPUT...] [-o OUT] [--tracks FILE] [--max-corners N]
                   [--quality Q] [--min-distance D] [--window W] [--refine]
                   [--fb-check PX] [--trail K] [--fps F] [--json] [-q]
                   [--sequential]

Finds corners in the first frame and tracks them from frame to frame with
pyramidal Lucas-Kanade flow. When fewer than half of the points found at the
last detection are left, new corners are added. Every point has a track id,
kept while it is tracked and never given to another point.

In the annotated frames (in colour when the input is) each track has a colour
of its own: a cross marks where it is, a trail joins its last positions. A red
circle marks where a point was lost, for 5 frames. The line at the top left
gives the frame index and the points tracked, lost and newly found in it.

INPUT              a video file, two or more image files, a folder of image
                   frames (read in natural order: f2 before f10), or a frame
                   pattern such as frame_%04d.png (numbered from 0 or 1 on).
                   The frames of a folder or pattern must share one size.
                   Colour input is tracked in grey and annotated in colour.
                   Without INPUT a built-in sequence is tracked: a textured
                   scene under a known motion, so that the tracking error can
                   be measured.
-o OUT             the annotated output: an image file such as out.png (the
                   last frame), a video file ending in .avi (MJPEG) or .mp4
                   (H.264 where OpenCV can write it, else MPEG-4 Part 2), or a
                   folder (every frame, as frame_0000.png ...; created when
                   missing). It is written under a temporary name beside OUT
                   and put in place when complete, so a failed or stopped run
                   leaves an earlier OUT as it was. Without -o nothing is
                   written.
--tracks FILE      every point of every frame, one row each: track id, frame
                   index, x, y and state (new, tracked or lost; a lost point
                   at its last position). FILE ending in .csv is CSV with a
                   header line, in .jsonl one JSON object per line. Positions
                   have 9 significant digits: they read back exactly. Written
                   under a temporary name and put in place like OUT.
--max-corners N    at most N corners per detection, 1 to 100000 (default 200)
--quality Q        corners not stronger than Q times the strongest are
                   dropped, 0 < Q < 1 (default 0.01)
--min-distance D   least distance in pixels between corners, 0 to 10000
                   (default 10)
--window W         half-size of the tracking window: each point is matched
                   over a (2W+1) x (2W+1) patch, 1 to 100 (default 10)
--refine           refine detected corners to sub-pixel accuracy (frames of
                   at least 15x15)
--fps F            frame rate of a video output, 0 < F <= 1000 (default: the
                   input video's, 10 for images)
--fb-check PX      track each point back into the frame before and drop it
                   when it misses its start by more than PX pixels,
                   0 < PX <= 10000 (default: no check)
--trail K          trails of each track's last K positions, 0 for none,
                   0 to 10000 (default 10)
--json             print the summary as one JSON object instead of text
-q, --quiet        no progress line, no text summary and no notes; --json is
                   still printed
--sequential       read, track and write on one thread, one frame after the
                   other. By default frames are decoded ahead and written
                   behind on threads of their own; the results are the same.

The summary gives the frames, the corners found, the points tracked per frame,
the time per frame for detection and tracking, the frames per second of the
whole run and, for the built-in sequence, the distance of the tracked points
from the true motion. On a terminal a progress line shows on standard error.
)";

const char* const cornersHelp = R"(usage: zamcv corners IMAGE [-o OUT] [--max-corners N] [--quality Q]
                     [--min-distance D] [--refine] [--json | --csv] [-q]

Finds the strongest corners of one image, prints how many (or lists them), and
marks each with a cross.

IMAGE              the image to search (searched in grey, marked in colour)
-o OUT             the annotated image, an image file such as out.png
--max-corners N    at most N corners, 1 to 100000 (default 200)
--quality Q        corners not stronger than Q times the strongest are
                   dropped, 0 < Q < 1 (default 0.01)
--min-distance D   least distance in pixels between corners, 0 to 10000
                   (default 10)
--refine           refine the corners to sub-pixel accuracy (images of at
                   least 15x15)
--json             print the corners as one JSON object
--csv              print the corners as CSV: a header line x,y, then a row
                   per corner
-q, --quiet        print nothing but --json or --csv
)";

const char* const matchHelp = R"(usage: zamcv match IMAGE TEMPLATE [-o OUT] [--method NAME] [--top N]
                   [--json] [-q]

Finds where TEMPLATE fits best in IMAGE and prints the top-left corner of that
place and its score; OUT shows the place outlined, with a cross at its centre.

IMAGE              the image to search (searched in grey, marked in colour)
TEMPLATE           the image to look for; no wider and no taller than IMAGE
-o OUT             the annotated image, an image file such as out.png
--method NAME      OpenCV's comparison: TM_SQDIFF, TM_SQDIFF_NORMED, TM_CCORR,
                   TM_CCORR_NORMED, TM_CCOEFF or TM_CCOEFF_NORMED (default).
                   The best place is the lowest score for the TM_SQDIFF
                   methods and the highest for the others.
--top N            the N best places whose boxes do not overlap, best
                   first, 1 to 1000
--json             print the result as one JSON object
-q, --quiet        print nothing but --json
)";

}  // namespace

const char* generalHelp()
{
    return R"(usage: zamcv COMMAND [OPTION...]

Corner detection, tracking and template matching with ZamOpenCVTools.

commands:
  track     find corners and track them through a video or image sequence
            (a built-in sequence without input)
  corners   mark the corners of one image
  match     find a template in an image

zamcv COMMAND --help (or zamcv help COMMAND) explains the options of a
command; zamcv --version gives the versions of zamcv, ZamOpenCVTools and
OpenCV. Options take their value as --name value or --name=value; -- ends the
options, so that a file name may begin with -.

Every output is checked before any work and put in place only when complete.
Exit codes: 0 done, 2 bad input or output (one line on standard error naming
it), 1 a fault of the tool, 130 or 143 stopped by SIGINT or SIGTERM (nothing
written).
)";
}

const char* commandHelp(const std::string& command)
{
    if (command == "track")
        return trackHelp;
    if (command == "corners")
        return cornersHelp;
    if (command == "match")
        return matchHelp;
    return nullptr;
}

}  // namespace zamcv
