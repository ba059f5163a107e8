// TrackLoop: the frames of a zamcv track run, each in turn read, followed,
// recorded, drawn and written.
#pragma once

#include "input/FrameSource.h"
#include "output/Summary.h"
#include "output/TracksFile.h"
#include "track/DrawStage.h"
#include "track/RunRecorder.h"
#include "track/Tracker.h"

#include <functional>

namespace zamcv {

struct LoopSettings
{
    TrackSettings tracker;
    bool overlay = true;         // the line of text on the drawing
    bool measuresError = false;  // the source is the built-in sequence
    StopToken stop;
    bool finishOnStop = false;  // a stop ends the run as at the input's end; else it abandons it
};

// A window that shows each annotated frame as it is tracked.
class FrameViewer
{
public:
    virtual ~FrameViewer() = default;
    virtual void show(const CZamImg8u& frame) = 0;
    // Whether the viewer asked the run to end, as after the last frame.
    virtual bool stopAsked() const = 0;
};

// Where each frame's results go besides the summary; any may be absent. The
// viewer and the recorder take each picture as it is drawn: with either,
// `frames` is a stage that draws in line.
struct LoopOutputs
{
    DrawStage* frames = nullptr;
    TracksFile* tracks = nullptr;
    FrameViewer* viewer = nullptr;
    RunRecorder* recorder = nullptr;
    std::function<void()> frameDone;  // after each frame: the progress line
};

// Tracks `first` and every frame of `source` after it, or up to the frame
// after which the viewer asked to stop, and adds what they gave to `summary`.
void trackFrames(FrameSource& source, Frame first, const LoopSettings& settings,
                 const LoopOutputs& outputs, TrackSummary& summary);

}  // namespace zamcv
