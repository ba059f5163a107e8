// RunReport: what a tracking run records for its HTML report, as plain data,
// and the writer that turns it into one self-contained page.
//
// The tool fills one RunReport as it runs and writes it at the end:
//
//   zamcv::report::RunReport run;
//   run.inputs = {"walk.mp4"};
//   run.settings = {{"fb-check", "1 px"}, {"max-corners", "200"}};
//   run.frames.push_back({/*tracked*/ 180, /*lost*/ 12, /*left*/ 3, /*added*/ 0, ...});
//   run.trackLengths = {...};
//   std::ofstream page(stagedPath, std::ios::binary);
//   zamcv::report::writeHtml(page, run);
//
// The page fetches nothing: its charts are inline SVG, its key frames are data:
// URLs, and a Content-Security-Policy forbids every other source.
#pragma once

#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zamcv::report {

// A time or an error that was not measured.
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

// One frame of the run, the first included.
struct FrameRecord
{
    int tracked = 0;        // points followed into this frame
    int lost = 0;           // points whose tracking failed here
    int left = 0;           // points that moved out of the frame here
    int added = 0;          // corners detected here and added
    bool detected = false;  // whether corner detection ran on this frame
    double readMs = notMeasured;
    double trackMs = notMeasured;
    double drawMs = notMeasured;
    double writeMs = notMeasured;
    // Mean distance of the tracked points from their true positions; measured
    // on the built-in scene only.
    double trueErrorPx = notMeasured;
    // The mean and the lowest alignment score (correlation) of the tracked
    // points; not measured without alignment or without tracked points.
    double meanScore = notMeasured;
    double lowestScore = notMeasured;
};

// An annotated frame shown in the report.
struct KeyFrame
{
    int frame = 0;                    // index into RunReport::frames
    std::string caption;              // for example "most points lost (14)"
    std::vector<unsigned char> jpeg;  // a whole JPEG file
};

struct RunReport
{
    std::vector<std::string> inputs;                            // as given, any bytes
    std::vector<std::pair<std::string, std::string>> settings;  // name, value
    int width = 0;
    int height = 0;
    double totalSeconds = notMeasured;  // the whole run
    std::vector<FrameRecord> frames;
    // Per track, the number of frames it was followed in (1 to frames.size();
    // longer ones are counted as frames.size()).
    std::vector<int> trackLengths;
    // Forward-backward distances in pixels of every tracked step; empty when
    // the check is off.
    std::vector<double> fbErrorsPx;
    std::vector<KeyFrame> keyFrames;
};

// Writes the page. Charts carry data-points (how many values they plot) and
// data-x (what they plot against: "frame", "length" or "px"); every chart over
// frames or track lengths has one value per frame.
void writeHtml(std::ostream& out, const RunReport& run);

}  // namespace zamcv::report
