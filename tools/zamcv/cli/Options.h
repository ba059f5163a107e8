// Options: the command line of each zamcv command, parsed and range-checked.
#pragma once

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace zamcv {

// FindCorner's settings when the command line does not give them.
const double defaultQuality = 0.01;
const double defaultMinDistance = 10;

// What every command takes.
struct CommonOptions
{
    std::string output;  // empty: no annotated output
    bool quiet = false;  // no progress, text summary or notes
};

struct TrackOptions : CommonOptions
{
    std::vector<std::string> inputs;  // none: the built-in scene
    int maxCorners = 200;
    double quality = defaultQuality;
    double minDistance = defaultMinDistance;
    int window = 10;  // half-size: a (2 * window + 1)-pixel square patch
    double fps = 0;  // of a video output; 0: the input's own
    bool refine = false;
    bool json = false;
    bool sequential = false;  // read, track and write on one thread
    int trail = 10;           // positions per trail, 0 for none
    std::string tracks;       // the tracks file, or empty
    double fbCheckPx = 0;     // 0: no forward-backward check
};

struct CornersOptions : CommonOptions
{
    std::string image;
    int maxCorners = 200;
    double quality = defaultQuality;
    double minDistance = defaultMinDistance;
    bool refine = false;
    bool json = false;
    bool csv = false;
};

struct MatchOptions : CommonOptions
{
    std::string image;
    std::string templ;
    std::string methodName = "TM_CCOEFF_NORMED";
    int method = cv::TM_CCOEFF_NORMED;  // OpenCV's code for methodName
    int top = 0;                        // 0: the best place only
    bool json = false;
};

// Whether the arguments after the command name, before any "--", ask for the
// command's help or the version.
bool asksForHelp(const std::vector<std::string>& args);
bool asksForVersion(const std::vector<std::string>& args);

// Each parses the arguments after the command name; throws UserError.
TrackOptions parseTrackOptions(const std::vector<std::string>& args);
CornersOptions parseCornersOptions(const std::vector<std::string>& args);
MatchOptions parseMatchOptions(const std::vector<std::string>& args);

}  // namespace zamcv
