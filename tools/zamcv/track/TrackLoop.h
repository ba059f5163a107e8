// TrackLoop: the frames of a zamcv track run, each in turn read, followed,
// recorded, drawn and written.
#pragma once

#include "input/FrameSource.h"
#include "output/Summary.h"
#include "output/TracksFile.h"
#include "track/DrawStage.h"
#include "track/Tracker.h"

namespace zamcv {

struct LoopSettings
{
    TrackSettings tracker;
    bool quiet;          // no progress line
    bool measuresError;  // the source is the built-in sequence
};

// Where each frame's results go besides the summary; either may be absent.
struct LoopOutputs
{
    DrawStage* frames = nullptr;
    TracksFile* tracks = nullptr;
};

// Tracks `first` and every frame of `source` after it, and adds what they gave
// to `summary`.
void trackFrames(FrameSource& source, Frame first, const LoopSettings& settings,
                 const LoopOutputs& outputs, TrackSummary& summary);

}  // namespace zamcv
