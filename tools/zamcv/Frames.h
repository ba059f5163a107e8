// Frames: the input sequence of zamcv track, read with OpenCV and handed out
// one 8-bit grey ZamLib image at a time.
#pragma once

#include <ZamOpenCVTools.h>

#include <opencv2/core.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// The pixels of a decoded picture, made grey, in a new ZamLib image.
CZamImg8u toGreyImage(const cv::Mat& pixels);
// An image file, made grey; throws InputError when it is missing or unreadable.
CZamImg8u readGreyImage(const std::string& path);

// A sequence of frames of one size.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // The next frame, or nothing after the last. Throws InputError for a frame
    // that cannot be read or whose size differs from the first frame's.
    std::optional<CZamImg8u> next();

    // How many frames there are, or 0 when the input does not say.
    virtual int expectedFrames() const = 0;
    virtual double framesPerSecond() const { return 25; }
    // What the input is, for the summary.
    virtual std::string description() const = 0;
    // The files read, so that no output overwrites one of them.
    virtual std::vector<std::filesystem::path> files() const = 0;

protected:
    virtual std::optional<CZamImg8u> readFrame() = 0;
    // The file or frame that readFrame read last, for messages.
    virtual std::string lastFrameName() const = 0;

private:
    std::optional<cv::Size> m_size;
};

// The frames of a video file, of two or more image files, or of a folder.
// Throws InputError for a missing input or one that is not such a sequence.
std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs);

}  // namespace zamcv
