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
// An image file as a frame; throws InputError when it is missing or unreadable.
Frame readImage(const std::string& path);

// A sequence of frames of one size.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // The next frame, or nothing after the last. Throws InputError for a frame
    // that cannot be read or whose size differs from the first frame's.
    std::optional<Frame> next();

    // How many frames there are, or 0 when the input does not say.
    virtual int expectedFrames() const = 0;
    virtual double framesPerSecond() const { return 25; }
    // What the input is, for the summary.
    virtual std::string description() const = 0;
    // The files read, so that no output overwrites one of them.
    virtual std::vector<std::filesystem::path> files() const = 0;

protected:
    virtual std::optional<Frame> readFrame() = 0;
    // The file or frame that readFrame read last, for messages.
    virtual std::string lastFrameName() const = 0;

private:
    std::optional<cv::Size> m_size;
};

// The frames of a video file, of two or more image files, or of a folder.
// Throws InputError for a missing input or one that is not such a sequence.
std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs);

}  // namespace zamcv
