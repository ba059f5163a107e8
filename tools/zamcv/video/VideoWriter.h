// VideoWriter: BGR frames encoded and muxed into a video file, or onto
// standard output, with FFmpeg's libraries, every return checked up to the
// closed file, so that no failed write (no space, the file-size limit, an I/O
// error) passes as success.
//
// The extension (or, for standard output, the format's name) picks the
// container and the codec from one table, which also gives the texts that
// list them (see containerList):
//   .avi  MJPEG at quality -q:v 2 (the size and look of OpenCV's own MJPEG
//         output); FFmpeg's avi muxer writes an OpenDML index, so a file may
//         pass 1 GB.
//   .mp4, .mkv, .mov
//         H.264 with libx264, preset "veryfast", CRF 20; where FFmpeg has no
//         libx264, MPEG-4 Part 2 at -q:v 3, said in one note.
//   .webm VP9 with libvpx in real time at constant quality; where FFmpeg has
//         no libvpx-vp9, VP8, said in one note; refused without either.
// Frames are timed one of two ways. At a constant rate, frame i is shown at
// i / rate, the rate kept exact (30000/1001 stays 30000/1001; Matroska and
// WebM store times in milliseconds, and the rate itself). With the input's
// own times (Settings::timeBase set), each frame keeps the time write() is
// given, counted from the first frame's, as ffmpeg's -fps_mode passthrough
// does; a container that cannot hold them (AVI) stays at the constant rate.
// H.264 in 4:2:0 needs even sizes: an odd width or height is padded by
// repeating the last column or row, said in one note (its bitstream can crop
// only whole chroma samples). The codecs encode on their own frame and slice
// threads, which hold only a few frames each; where they cannot be started (a
// process or an address-space limit), it encodes on the calling thread.
// MJPEG's frames get JPEG's own full-range YCbCr 4:2:0 (chroma averaged over
// 2x2 pixels), the others swscale's limited-range YUV 4:2:0.
//
//   zamcv::video::VideoWriter writer("out.avi", size, {30000, 1001});
//   for (const cv::Mat& picture : pictures)
//       writer.write(picture);
//   writer.finish();
//
// Converting a picture to the encoder's pixel format is a step of its own,
// which several threads may take at once, each on its own picture, beside the
// thread that writes them in order:
//
//   // on any thread:                      // on the writing one, in order:
//   converted[i] = writer.convert(bgr_i);  writer.write(std::move(converted[i]), time_i);
//
// A process that writes under a file-size limit must ignore SIGXFSZ, which
// otherwise ends it; the write then fails with "File too large".
#pragma once

#include "VideoTypes.h"

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zamcv::video {

class VideoWriter
{
public:
    // Gets a one-line note for the user ("out.mp4: ...").
    using Note = std::function<void(const std::string&)>;

    // How the video is timed and encoded.
    struct Settings
    {
        Settings() = default;
        explicit Settings(Rational rate)
            : frameRate(rate)
        {
        }

        Rational frameRate;       // a constant-rate video's; else the frames' usual rate
        Rational timeBase{0, 1};  // of the times write() is given; {0, 1}: a constant rate
        int crf = 20;             // libx264's constant rate factor, 0 to 51
        int qscale = 2;           // MJPEG's quantiser, 2 to 31
    };

    // Creates the video file `path` (UTF-8) for frames of `size`, as a file
    // whatever its name holds; `path` names it in errors. `note` gets the
    // fallback and padding notes, if any. Throws VideoError for an extension
    // not listed above (in any case), or a file or encoder that cannot be
    // opened.
    VideoWriter(const std::string& path, cv::Size size, const Settings& settings,
                const Note& note = {});
    // A constant-rate video at `frameRate`.
    VideoWriter(const std::string& path, cv::Size size, Rational frameRate, const Note& note = {});
    // The video on standard output (which must be open in binary mode), in
    // the streamable container `format` names (see isStreamableFormat), for a
    // pipe: no seeking back. Errors name it "standard output".
    static VideoWriter standardOutput(const std::string& format, cv::Size size,
                                      const Settings& settings, const Note& note = {});
    VideoWriter(VideoWriter&&) noexcept;
    VideoWriter& operator=(VideoWriter&&) noexcept;
    // Closes a file not finished as it stands; the caller removes it.
    ~VideoWriter();

    // A frame converted to the encoder's pixel format, ready to be written.
    class Picture
    {
    public:
        Picture(Picture&&) noexcept;
        Picture& operator=(Picture&&) noexcept;
        ~Picture();

    private:
        friend class VideoWriter;
        struct Data;
        explicit Picture(std::unique_ptr<Data> data);
        std::unique_ptr<Data> m;
    };

    // Converts a frame, 8-bit BGR of the writer's size (std::invalid_argument
    // otherwise), on the calling thread. Several threads may convert at once,
    // beside write(). Throws VideoError when it cannot be converted.
    Picture convert(const cv::Mat& bgr) const;
    // Appends a converted frame, one thread at a time, at `time` (in the
    // settings' time base; ignored at a constant rate). A time not after the
    // last frame's is moved one tick past it, so that no frame is lost.
    // Throws VideoError when it cannot be encoded or written.
    void write(Picture picture, Timestamp time);
    // Appends a converted frame one frame period after the last.
    void write(Picture picture);
    // Converts and appends a frame.
    void write(const cv::Mat& bgr);
    // Flushes the encoder, writes the trailer and closes the file. Throws
    // VideoError when any of that fails. After a VideoError, the writer can
    // only be destroyed.
    void finish();

    // FFmpeg's name of the encoder used: "mjpeg", "libx264", "mpeg4",
    // "libvpx-vp9" or "libvpx".
    const std::string& encoder() const;

private:
    struct Impl;
    explicit VideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

// Whether a VideoWriter takes `path`'s extension (in any case).
bool isWritableVideoName(const std::string& path);
// The extensions a VideoWriter takes, for messages: ".avi, .mp4, ... or .webm".
std::string writableVideoExtensions();
// The format a video of `path`'s extension is written in when FFmpeg has its
// first choice of encoder ("H.264" for .mp4), or empty for another extension.
std::string writtenFormat(const std::string& path);
// The extensions written in `format`: ".mp4, .mkv or .mov" for "H.264".
std::string extensionsWrittenAs(const std::string& format);
// The containers with their codecs and timing, for help: ".avi (MJPEG, at a
// constant rate), .mp4, .mkv or .mov (H.264 ...) or .webm (...)".
std::string containerList();
// The formats standard output takes ("mkv", "mp4", "webm"): those whose muxer
// needs no seeking back; the first is the default.
const std::vector<const char*>& streamableFormats();
bool isStreamableFormat(const std::string& format);

}  // namespace zamcv::video
