// DrawStage: the annotated frames of zamcv track, drawn and handed to the
// frame output in frame order, either in line or on a thread of its own a few
// frames behind the tracking (through a queue of a few frames, so that memory
// stays flat however long the run). The frames drawn and their order are the
// same either way. In line, each frame drawn is also handed back, for a
// preview window or the run report; the output may then be absent.
//
//   DrawStage stage(std::move(output), trail, overlay, overlapped);
//   for (each frame)
//       stage.add(index, result, std::move(frame));  // after the tracker's records
//   stage.finish();
#pragma once

#include "input/FrameSource.h"
#include "output/Output.h"
#include "track/TrackDrawing.h"

#include <memory>
#include <optional>

namespace zamcv {

class DrawStage
{
public:
    // `output` may be null only when the stage runs in line.
    DrawStage(std::unique_ptr<FrameOutput> output, int trail, bool overlay, bool overlapped);
    // Stops the drawing; the output is not finished.
    ~DrawStage();

    // A frame drawn in line, and how long drawing and writing it took.
    struct Drawn
    {
        CZamImg8u picture;
        double drawMs;
        double writeMs;
    };

    // Draws frame `index` with what `result` and the frames before it hold,
    // and writes it. In line, returns what it drew. Overlapped, returns
    // nothing; a failure to draw or write ends the stage, keeps the frames
    // written before it, and is raised by the next add() or by finish().
    std::optional<Drawn> add(int index, FrameResult result, Frame frame);
    // Draws and writes every frame added, then moves the output into place.
    void finish();

private:
    struct Job;
    struct Behind;
    Drawn draw(Job& job);

    std::unique_ptr<FrameOutput> m_output;
    TrackDrawing m_drawing;        // used by one thread only: the drawing one
    std::unique_ptr<Behind> m_behind;  // the drawing thread, or null in line
};

}  // namespace zamcv
