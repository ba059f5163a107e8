// VideoFile: the frames of a video file, decoded with OpenCV's VideoCapture.
#include "input/VideoFile.h"

#include "cli/Platform.h"
#include "cli/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"

#include <opencv2/videoio.hpp>

#include <algorithm>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

class VideoFile : public FrameSource
{
public:
    explicit VideoFile(const fs::path& path)
    {
        checkRegularFile(path);
        open(path);
        m_info.name = textOf(path);
        m_info.size = cv::Size(static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                               static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
        m_info.frames = std::max(0, static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_COUNT)));
        if (const double fps = m_capture.get(cv::CAP_PROP_FPS); fps > 0)
            m_info.framesPerSecond = fps;
        m_info.files = {path};
    }

    const InputInfo& info() const override { return m_info; }

    std::string shortfall() const override
    {
        if (m_frames >= m_info.frames)
            return {};
        return m_info.name + ": the video ends after " + std::to_string(m_frames) + " of the " +
               std::to_string(m_info.frames) + " frames it declares; the rest cannot be decoded";
    }

protected:
    std::optional<Frame> readFrame() override
    {
        if (!m_capture.read(m_pixels)) {
            if (m_frames == 0)
                throw UserError(m_info.name, "the video has no frames that can be decoded");
            return std::nullopt;
        }
        ++m_frames;
        return toFrame(m_pixels);
    }
    std::string lastFrameName() const override
    {
        return m_info.name + " frame " + std::to_string(m_frames - 1);
    }

private:
    void open(const fs::path& path)
    {
        // Only file readers, and an absolute path: no backend may take the
        // name for a camera, a URL or a pipeline. FFmpeg takes UTF-8 names,
        // OpenCV's own reader those of the C runtime.
        const fs::path file = fs::absolute(path);
        if (m_capture.open(textOf(file), cv::CAP_FFMPEG))
            return;
        if (const std::string name = platform::narrowName(file);
            !name.empty() && m_capture.open(name, cv::CAP_OPENCV_MJPEG))
            return;
        throw UserError(textOf(path), "cannot be opened as a video");
    }

    InputInfo m_info;
    cv::VideoCapture m_capture;
    cv::Mat m_pixels;
    int m_frames = 0;  // decoded so far
};

}  // namespace

std::unique_ptr<FrameSource> openVideoFile(const fs::path& path)
{
    return std::make_unique<VideoFile>(path);
}

}  // namespace zamcv
