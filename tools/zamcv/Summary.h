// Summary: what zamcv track reports at the end, as text or as one JSON object.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zamcv {

// Distance of tracked positions from the true motion, over every tracked point
// of every frame.
struct TrackingError
{
    double meanPx = 0;
    double maxPx = 0;
    long long points = 0;
};

struct TrackSummary
{
    std::string input;
    int width = 0;
    int height = 0;
    int frames = 0;
    int firstCorners = 0;          // corners found in the first frame
    int cornersFound = 0;          // corners found by every detection
    int detections = 0;
    std::vector<int> trackedPerFrame;  // from the second frame on
    int survivors = 0;             // points followed from the first to the last frame
    double detectMs = 0;           // totals over the sequence
    double trackMs = 0;
    std::optional<TrackingError> error;  // for the built-in scene only
};

void printText(std::ostream& out, const TrackSummary& summary);
void printJson(std::ostream& out, const TrackSummary& summary);

}  // namespace zamcv
