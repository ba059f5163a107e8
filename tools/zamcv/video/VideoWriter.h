// VideoWriter: BGR frames encoded and muxed into a video file with FFmpeg's
// libraries, every return checked up to the closed file, so that no failed
// write (no space, the file-size limit, an I/O error) passes as success.
//
// The extension picks the container and the codec:
//   .avi  MJPEG at quality -q:v 2 (the size and look of OpenCV's own MJPEG
//         output); FFmpeg's avi muxer writes an OpenDML index, so a file may
//         pass 1 GB.
//   .mp4, .mkv, .mov
//         H.264 with libx264, preset "veryfast", CRF 20; where FFmpeg has no
//         libx264, MPEG-4 Part 2 at -q:v 3, said in one note.
//   .webm VP9 with libvpx in real time at constant quality; where FFmpeg has
//         no libvpx-vp9, VP8, said in one note; refused without either.
// The frame rate is kept exact (30000/1001 stays 30000/1001; Matroska and
// WebM store times in milliseconds, and the rate itself). The
// codecs encode on their own frame and slice threads, which hold only a few
// frames each; where they cannot be started (a process or an address-space
// limit), it encodes on the calling thread. MJPEG's frames get JPEG's own
// full-range YCbCr 4:2:0 (chroma averaged over 2x2 pixels), the others
// swscale's limited-range YUV 4:2:0.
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
//   converted[i] = writer.convert(bgr_i);  writer.write(std::move(converted[i]));
//
// A process that writes under a file-size limit must ignore SIGXFSZ, which
// otherwise ends it; the write then fails with "File too large".
#pragma once

#include "VideoTypes.h"

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <string>

namespace zamcv::video {

class VideoWriter
{
public:
    // Gets a one-line note for the user ("out.mp4: ...").
    using Note = std::function<void(const std::string&)>;

    // Creates the video file `path` (UTF-8) for frames of `size` at
    // `frameRate`, as a file whatever its name holds; `path` names it in
    // errors. `note` gets the fallback note, if any. Throws VideoError for an
    // extension not listed above (in any case), or a file or encoder that
    // cannot be opened.
    VideoWriter(const std::string& path, cv::Size size, Rational frameRate, const Note& note = {});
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
    // Appends a converted frame, one thread at a time. Throws VideoError when
    // it cannot be encoded or written.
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
    std::unique_ptr<Impl> m;
};

// Whether a VideoWriter takes `path`'s extension (in any case).
bool isWritableVideoName(const std::string& path);
// The extensions a VideoWriter takes, for messages: ".avi, .mp4, ... or .webm".
std::string writableVideoExtensions();

}  // namespace zamcv::video
