// Frames: the input sequence of zamcv track, read with OpenCV and handed out
// one frame at a time: the 8-bit grey ZamLib image that is tracked, and the
// picture as decoded, on which the results are drawn.
#pragma once

#include <ZamOpenCVTools.h>

#include <opencv2/core.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// A decoded frame. For grey input both images share one payload.
struct Frame
{
    CZamImg8u grey;     // what the tracker and detector read
    CZamImg8u picture;  // 1 channel (grey input) or 3 (colour, BGR)
};

// The pixels of a decoded picture (1, 3 or 4 channels) as a frame.
Frame toFrame(const cv::Mat& pixels);
// An image file as a frame; throws UserError when it is missing, not a
// regular file, unreadable or too large.
Frame readImage(const std::string& path);

// Throws UserError naming `name` when `image` is too small for the library's
// sub-pixel refinement, whose window needs a border around it.
void checkRefinable(const CZamImg8u& image, const std::string& name);

// A sequence of frames of one size.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // The next frame, or nothing after the last. Throws UserError for a frame
    // that cannot be read or whose size differs from the first frame's.
    std::optional<Frame> next();

    // How many frames there are, or 0 when the input does not say.
    virtual int expectedFrames() const = 0;
    // Image input has no frame rate of its own; it is shown at this one.
    virtual double framesPerSecond() const { return 10; }
    // What the input is, for the summary.
    virtual std::string description() const = 0;
    // The files read, so that no output overwrites one of them.
    virtual std::vector<std::filesystem::path> files() const = 0;
    // Before the run, where the input is image files: every frame is read once
    // and must be of the first frame's size. Throws UserError naming the first
    // frame that is not.
    virtual void checkFrames() {}
    // After the last frame: why the input ended before the frames it declared,
    // or nothing.
    virtual std::string shortfall() const { return {}; }

protected:
    virtual std::optional<Frame> readFrame() = 0;
    // The file or frame that readFrame read last, for messages.
    virtual std::string lastFrameName() const = 0;

private:
    std::optional<cv::Size> m_size;
};

// The frames of a video file, of two or more image files, of a folder (in
// natural order: f2 before f10) or of a printf-style pattern (frame_%04d.png,
// numbered from 0 or 1 as OpenCV's image-sequence reader reads it). Throws
// UserError for a missing input or one that is not such a sequence.
std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs);

}  // namespace zamcv
