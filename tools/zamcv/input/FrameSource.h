// FrameSource: what zamcv track reads, one frame at a time: the 8-bit grey
// ZamLib image that is tracked, and the picture on which the results are
// drawn, made only when asked for. InputInfo describes the input as a whole.
#pragma once

#include <ZamOpenCVTools.h>

#include "detail/Stop.h"

#include "VideoReader.h"

#include <opencv2/core.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// A decoded frame. For grey input both images share one payload. A video
// frame keeps its decoded picture instead, turned into BGR only when drawn on.
struct Frame
{
    CZamImg8u grey;     // what the tracker and detector read
    CZamImg8u picture;  // 1 channel (grey input) or 3 (colour, BGR); `grey` with `decoded`
    std::shared_ptr<const video::VideoFrame> decoded;  // a video's frame, or null
    video::Timestamp time;  // from the input's start; image frames by their rate

    // The picture to draw on: `picture`, or a new BGR image made from `decoded`.
    CZamImg8u takePicture();
};

// What an input is, known before its frames are read.
struct InputInfo
{
    std::string name;                          // for the summary and messages
    cv::Size size;                             // of every frame; empty when not yet known
    int frames = 0;                            // 0 when the input does not say
    video::Rational frameRate{10, 1};          // image input is shown at 10
    video::Rational timeBase{1, 10};           // of the frames' times
    double duration = 0;                       // seconds; 0 when the input does not say
    std::vector<std::filesystem::path> files;  // read by the run: no output may be one
    bool live = false;        // no known end (a pipe, a stream, a camera); a stop ends it
    bool paced = false;       // frames come at the source's pace (a stream, a camera)
    int displayRotation = 0;  // clockwise, as a video's display matrix asks
    int rotation = 0;         // clockwise, given to every frame: displayRotation or 0
};

// A sequence of frames of one size.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    virtual const InputInfo& info() const = 0;

    // The next frame, or nothing after the last. Throws UserError for a frame
    // that cannot be read or whose size differs from the first frame's.
    std::optional<Frame> next();

    // Before the run, where the input is image files: every frame is read once
    // and must be of the first frame's size. Throws UserError naming the first
    // frame that is not.
    virtual void checkFrames() {}
    // After the last frame: why the input ended before the frames it declared,
    // or nothing.
    virtual std::string shortfall() const { return {}; }
    // After the last frame: the frames dropped because tracking fell behind.
    virtual int framesDropped() const { return 0; }

protected:
    virtual std::optional<Frame> readFrame() = 0;
    // The file or frame that readFrame read last, for messages.
    virtual std::string lastFrameName() const = 0;

private:
    std::optional<cv::Size> m_size;
};

}  // namespace zamcv
