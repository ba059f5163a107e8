// Summary: what zamcv track reports at the end, as text or as one JSON object.
#pragma once

#include "records/TrackingError.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zamcv {

struct TrackSummary
{
    std::vector<std::string> inputs;  // as given; none for the built-in scene
    std::string input;                // what the input is, in words
    std::string output;               // -o, or empty
    std::string tracks;               // --tracks, or empty
    int width = 0;
    int height = 0;
    int displayRotation = 0;  // clockwise, as the input's display matrix asks
    int rotation = 0;         // clockwise, given to every frame
    int frames = 0;
    int framesDropped = 0;   // read but dropped: tracking fell behind a live input
    bool truncated = false;  // the video ended before the frames its header declares
    int firstCorners = 0;    // corners found in the first frame
    int cornersFound = 0;    // corners found by every detection
    int detections = 0;
    std::vector<int> detectionFrames;  // indices of the frames where detection ran
    std::vector<int> trackedPerFrame;  // from the second frame on
    std::vector<int> lostPerFrame;     // from the second frame on
    std::vector<int> leftPerFrame;     // from the second frame on
    int survivors = 0;                 // points followed from the first to the last frame
    double detectMs = 0;               // totals over the sequence
    double trackMs = 0;
    double totalSeconds = 0;  // the whole run: reading, tracking, drawing, writing
    double fbCheckPx = 0;     // 0: off
    // With alignment on: its settings, and the scores of the tracked rows.
    struct Alignment
    {
        int templatePx = 0;   // the side of the square patch
        double minScore = 0;  // the lowest kept
        double scoreTotal = 0;
        long long scored = 0;
    };
    std::optional<Alignment> align;
    // The part of the input tracked: --start, --duration and --frames where
    // given, and the times of the first and last frames tracked.
    std::optional<double> start, duration;
    std::optional<int> maxFrames;
    double firstTime = 0, lastTime = 0;
    std::optional<TrackingError> error;  // for the built-in scene only
};

void printText(std::ostream& out, const TrackSummary& summary);
// With a `state`, the object of one input of many says how it ended ("done").
void printJson(std::ostream& out, const TrackSummary& summary, const char* state);

}  // namespace zamcv
