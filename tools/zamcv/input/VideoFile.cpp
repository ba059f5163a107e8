// VideoFile: the frames of a video, decoded with FFmpeg's libraries. The
// tracked grey image is the decoded luma plane, copied once; the colour
// picture is left to whoever draws.
#include "input/VideoFile.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/FrameRange.h"
#include "input/InputFile.h"
#include "input/LiveInput.h"
#include "input/PixelLimit.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

const char* const fileScheme = "file:";

// The file a file input names: the text after "file:", or all of it.
fs::path filePathOf(const std::string& input)
{
    return pathOf(isFileUrl(input) ? input.substr(std::strlen(fileScheme)) : input);
}

video::VideoReader openFileReader(const fs::path& path)
{
    checkRegularFile(path);
    try {
        return video::VideoReader(textOf(path), maxPixelCount());  // FFmpeg takes UTF-8 names
    } catch (const video::PixelLimitError& error) {
        throw tooManyPixels(error.name(), cv::Size(error.width(), error.height()));
    } catch (const video::VideoError& error) {
        throw UserError(error.what());
    }
}

class VideoFile : public FrameSource
{
public:
    VideoFile(const std::string& input, double timeoutSeconds, std::optional<std::int64_t> start,
              StopToken stop, bool autorotate)
        : m_reader(openVideoReader(input, timeoutSeconds, stop, autorotate)),
          m_start(start),
          m_stop(std::move(stop))
    {
        const video::VideoInfo& video = m_reader.info();
        m_info.size = cv::Size(video.width, video.height);
        m_info.displayRotation = video.displayRotation;
        m_info.rotation = video.rotation;
        if (video.frameRate.num > 0)
            m_info.frameRate = video.frameRate;
        m_info.timeBase = video.timeBase;
        if (m_start)
            m_reader.seek(*m_start);  // a live input decodes from where it is
        if (const std::optional<LiveInput> live = liveInputOf(input)) {
            m_info.name = live->name;
            m_info.live = true;
            m_info.paced = live->paced();
            return;
        }
        const fs::path path = filePathOf(input);
        m_info.name = textOf(path);
        m_info.duration = video.duration;
        m_info.files = {path};
        std::int64_t frames = video.frameCount;
        if (m_start)
            frames -= firstFrameFrom(*m_start, m_info.frameRate);  // an estimate
        m_info.frames =
            static_cast<int>(std::clamp<std::int64_t>(frames, 0, std::numeric_limits<int>::max()));
    }

    const InputInfo& info() const override { return m_info; }

    std::string shortfall() const override
    {
        if (!m_error.empty())
            return m_error + "; the video ends after " + std::to_string(m_frames) + " frames";
        // From a start, the frames declared are only an estimate.
        if (m_start || m_frames >= m_info.frames)
            return {};
        return quotedName(m_info.name) + ": the video ends after " + std::to_string(m_frames) +
               " of the " + std::to_string(m_info.frames) +
               " frames it declares; the rest cannot be decoded";
    }

protected:
    std::optional<Frame> readFrame() override
    {
        // A live input ends at a stop request; files stop in the track loop.
        std::optional<video::VideoFrame> decoded;
        if (!(m_info.live && m_stop.asked()))
            decoded = read();
        if (!decoded) {
            if (m_frames == 0) {
                m_stop.throwIfAsked();
                if (m_start)
                    throw startsAfterEnd(m_info, *m_start);
                throw UserError(m_info.name, "the video has no frames that can be decoded");
            }
            return std::nullopt;
        }
        const cv::Mat& luma = decoded->grey();
        if (m_info.live && sizeChanged(luma.size()))
            return std::nullopt;
        ++m_frames;
        CZamImg8u grey(luma.cols, luma.rows, 1);
        luma.copyTo(cv::cvarrToMat(grey.writableIplImage()));
        const video::Timestamp time = decoded->time();
        return Frame{grey, grey, std::make_shared<const video::VideoFrame>(std::move(*decoded)),
                     time};
    }
    std::string lastFrameName() const override
    {
        return quotedName(m_info.name) + " frame " + std::to_string(m_frames - 1);
    }

private:
    // A frame that cannot be decoded after the first ends the input, which the
    // shortfall then says; at the first it is an error.
    std::optional<video::VideoFrame> read()
    {
        try {
            return m_reader.read();
        } catch (const video::VideoError& error) {
            if (m_frames == 0)
                throw UserError(error.what());
            m_error = error.what();
            return std::nullopt;
        }
    }

    // Whether the frames of a live input change size at this one (a stream
    // restarted at another size): the input ends there, as at its end, so that
    // what was tracked up to the change is kept, and the shortfall says why.
    bool sizeChanged(cv::Size size)
    {
        if (m_frames == 0)
            m_firstSize = size;
        if (size == m_firstSize)
            return false;
        m_error = quotedName(m_info.name) + ": the frame size changed from " +
                  sizeText(m_firstSize) + " to " + sizeText(size);
        return true;
    }

    video::VideoReader m_reader;
    std::optional<std::int64_t> m_start;  // microseconds, where given
    StopToken m_stop;
    InputInfo m_info;
    int m_frames = 0;      // decoded so far
    cv::Size m_firstSize;  // of the first frame
    std::string m_error;   // why decoding stopped early, if it did
};

}  // namespace

bool isFileUrl(const std::string& input)
{
    return input.rfind(fileScheme, 0) == 0;
}

video::VideoReader openVideoReader(const std::string& input, double timeoutSeconds,
                                   const StopToken& stop, bool autorotate)
{
    const std::optional<LiveInput> live = liveInputOf(input);
    video::VideoReader reader =
        live ? openLiveReader(*live, timeoutSeconds, stop) : openFileReader(filePathOf(input));
    if (!autorotate)
        reader.keepStoredOrientation();
    return reader;
}

std::unique_ptr<FrameSource> openVideo(const std::string& input, double timeoutSeconds,
                                       std::optional<std::int64_t> start, const StopToken& stop,
                                       bool autorotate)
{
    return std::make_unique<VideoFile>(input, timeoutSeconds, start, stop, autorotate);
}

}  // namespace zamcv
