// VideoReader: a video demuxed and decoded with FFmpeg's libraries, handed out
// one frame at a time, turned upright as its display matrix asks (as ffmpeg's
// -autorotate turns them). Tracking reads each frame's grey view, taken
// straight from the decoded luma plane; BGR is made only when asked for, into
// the caller's picture.
//
//   zamcv::video::VideoReader reader("in.mp4");
//   reader.seek(2500000);  // from 2.5 s on, as ffmpeg -ss 2.5 -i in.mp4
//   cv::Mat picture(reader.info().height, reader.info().width, CV_8UC3);
//   while (auto frame = reader.read()) {
//       track(frame->grey(), frame->time().seconds());
//       if (drawing)
//           frame->toBgr(picture);
//   }
//
// Live inputs (standard input, a network URL, a camera) open through the
// named constructors, each with only the protocols its kind needs:
//
//   zamcv::video::LiveSettings live{10, [] { return stopRequested(); }};
//   auto reader = zamcv::video::VideoReader::url("rtsp://cam/stream", live);
#pragma once

#include "VideoTypes.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace zamcv::video {

// What an input is, as its container says.
struct VideoInfo
{
    int width = 0;
    int height = 0;
    std::string pixelFormat;      // FFmpeg's name: "yuv420p", "yuvj420p", "rgb24"...
    Rational frameRate;           // {0, 1} when the input does not say
    Rational timeBase;            // of the frames' presentation times
    std::int64_t frameCount = 0;  // 0 when the container does not say
    double duration = 0;          // seconds; 0 when the container does not say
    std::string codec;            // "h264", "mjpeg"...
    std::string container;        // "avi", "mov,mp4,m4a,3gp,3g2,mj2"...
    // The turn its display matrix asks for, clockwise: 0, 90, 180 or 270
    // (another angle counts as 0), as ffmpeg's -autorotate reads it.
    int displayRotation = 0;
    // The turn given to every frame read: displayRotation, or 0 after
    // keepStoredOrientation(). `width` and `height` are those of the frames
    // as turned.
    int rotation = 0;
};

// One decoded frame. It holds its own reference to the decoded picture, so it
// stays valid after the reader moves on, on any thread.
class VideoFrame
{
public:
    VideoFrame(VideoFrame&&) noexcept;
    VideoFrame& operator=(VideoFrame&&) noexcept;
    ~VideoFrame();

    // Counted from 0 from the first frame read, in presentation order.
    std::int64_t index() const;
    // From the input's start: the frame's best-effort timestamp less the
    // container's start time, ffmpeg's clock for -ss.
    Timestamp time() const;

    // The 8-bit grey picture: a view of the decoded luma plane where the pixel
    // format has one (8-bit planar YUV or grey) and the frame is not turned,
    // else one conversion to grey or one turned copy. Valid as long as the
    // frame is.
    const cv::Mat& grey() const;

    // Converts the frame to BGR into `bgr`, which must be 8-bit, 3-channel and
    // of the frame's size as turned (it may be a view of another image's pixels).
    // Throws std::invalid_argument when it is not. Frames convert side by
    // side when several threads call this at once.
    void toBgr(cv::Mat& bgr) const;

private:
    friend class VideoReader;
    struct Data;
    explicit VideoFrame(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m;
};

// How a reader of a live input waits: at most `timeoutSeconds` for the input
// to open and for each packet (0: as long as it takes), and not at all once
// `stopRequested` returns true: a blocking read then ends the input as at its
// end. Asked on the reading thread.
struct LiveSettings
{
    double timeoutSeconds = 0;
    std::function<bool()> stopRequested;
};

// No limit on a frame's pixels but FFmpeg's own.
constexpr int kAnyPixelCount = std::numeric_limits<int>::max();

// Each reader holds its frames to `maxPixels` pixels, as ffmpeg's -max_pixels
// does: FFmpeg refuses a larger frame before it makes a buffer of its size,
// and a stream that declares larger ones is refused with PixelLimitError.
class VideoReader
{
public:
    // Opens the video file `path` (UTF-8), read as a file whatever its name
    // holds; `path` names it in errors. Decodes on the codec's own threads
    // where it has them and they can be started; an intra-only codec without
    // them (MJPEG) decodes several frames at once, one decoder each, handed
    // out in order. Throws VideoError when it cannot be opened or holds no
    // video stream that can be decoded.
    explicit VideoReader(const std::string& path, int maxPixels = kAnyPixelCount);
    // The video on standard input, in any container FFmpeg reads from a pipe.
    static VideoReader standardInput(const LiveSettings& live, int maxPixels = kAnyPixelCount);
    // A network stream: `url` starts with a scheme that urlSchemeOf knows,
    // and is read with that scheme's protocols and containers only. Errors
    // name it with its password masked.
    static VideoReader url(const std::string& url, const LiveSettings& live,
                           int maxPixels = kAnyPixelCount);
    // A camera: a V4L2 device (/dev/video0) on Linux, "video=NAME" through
    // DirectShow on Windows. Throws VideoError where the build has neither.
    static VideoReader camera(const std::string& device, const LiveSettings& live,
                              int maxPixels = kAnyPixelCount);

    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;
    ~VideoReader();

    const VideoInfo& info() const;

    // Before the first read: frames as stored, not turned as the display
    // matrix asks (ffmpeg's -noautorotate).
    void keepStoredOrientation();

    // The next frame, or nothing after the last. Throws VideoError for input
    // that cannot be read or decoded.
    std::optional<VideoFrame> read();

    // Before the first read: makes the first frame read the first whose time
    // is at or after `start` microseconds, the frame ffmpeg's input option
    // -ss gives. Seeks back to a key frame where the container allows it and
    // decodes from there; where it does not, decodes from the start. Frames
    // before `start` are decoded and dropped either way.
    void seek(std::int64_t start);

private:
    struct Impl;
    explicit VideoReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

}  // namespace zamcv::video
