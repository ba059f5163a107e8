// DrawStage: the annotated frames of zamcv track, drawn and handed to the
// frame output in frame order, either in line or behind the tracking. Behind
// it, what each frame shows is worked out in order on the caller's thread
// (cheap, see FrameMarks); a few drawing threads then make the pictures,
// several frames at once (the conversion to BGR, the drawing, and the
// output's own preparation: the conversion for the video encoder, or the image
// file encoded); and one writing thread writes them in frame order (encoding
// and muxing, or the file written). Frames in flight are capped at a few a
// thread, so that memory stays flat however long the run. The frames drawn and
// their order are the same either way. In line, each frame drawn is also
// handed back, for a preview window or the run report; the output may then be
// absent.
//
//   DrawStage stage(std::move(output), trail, overlay, drawingThreads);  // 0: in line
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
    // Draws on `drawingThreads` threads behind the caller, or in line for 0;
    // `output` may be null only in line. Throws std::system_error when the
    // threads cannot be started.
    DrawStage(std::unique_ptr<FrameOutput> output, int trail, bool overlay, int drawingThreads);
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
    // and writes it. In line, returns what it drew. Behind, returns nothing;
    // a failure to draw or write ends the stage, keeps the frames before it
    // written, and is raised by the next add() or by finish().
    std::optional<Drawn> add(int index, const FrameResult& result, Frame frame);
    // Draws and writes every frame added, then moves the output into place.
    void finish();

    // Whether add() gives back each picture it drew.
    bool drawsInLine() const { return !m_pool; }

private:
    struct Pool;
    Drawn drawInLine(int index, const FrameResult& result, Frame frame);

    std::unique_ptr<FrameOutput> m_output;
    TrackDrawing m_drawing;        // used by the caller's thread only
    std::unique_ptr<Pool> m_pool;  // the drawing and writing threads, or null in line
};

}  // namespace zamcv
