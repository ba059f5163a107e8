// Output: where annotated pictures are written (an image file, a folder of
// every frame, or a video), each staged until complete.
#pragma once

#include "output/Staging.h"

#include "VideoWriter.h"

#include <ZamOpenCVTools.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zamcv {

// One image file, for zamcv corners and match.
class ImageOutput
{
public:
    // Checks `path` against `inputs`; throws UserError, before anything is written.
    ImageOutput(const std::string& path, const Paths& inputs);
    void write(const CZamImg8u& image);

private:
    std::filesystem::path m_path;
    Staging m_staging;
};

// Where the annotated frames of a run go, one after the other. Each frame is
// written in two steps: prepare(), which several threads may take at once for
// different frames (an image file encoded, a picture converted for the video
// encoder), then write(), one thread at a time, in frame order.
class FrameOutput
{
public:
    // A frame that prepare() made ready for write(), of the output's own kind.
    class Prepared
    {
    public:
        virtual ~Prepared() = default;
    };

    virtual ~FrameOutput() = default;
    // `time` is the frame's, from the input's start: a video keeps it where
    // its container can.
    virtual std::unique_ptr<Prepared> prepare(const CZamImg8u& frame, video::Timestamp time) = 0;
    // Takes only what this output's prepare() made.
    virtual void write(std::unique_ptr<Prepared> frame) = 0;
    // Moves the output into place. An output destroyed before this leaves nothing.
    virtual void finish() = 0;

    // Both steps, on the calling thread.
    void add(const CZamImg8u& frame, video::Timestamp time) { write(prepare(frame, time)); }
};

// Whether `path` names a video output, by its extension in any case.
bool isVideoName(const std::filesystem::path& path);

// The path without a trailing separator, so that "out/" names the folder out.
std::filesystem::path outputPath(const std::string& path);
// Whether `path` names a folder of frames: an existing folder or a name
// without extension, not a video's nor standard output.
bool isFolderOutput(const std::string& path);
// Whether `name` is one that a folder output gives a frame, frame_0000.png on.
bool isFrameName(const std::string& name);

// How a video output is written: its timing and quality, and the container
// of one on standard output.
struct VideoSettings
{
    video::VideoWriter::Settings writer;
    std::string pipeFormat = "mkv";  // one of video::streamableFormats()
};

// The output that `path` names: a video on standard output for "-", a video
// file for a writable video extension, a folder for an existing folder or a
// name without extension, otherwise an image file of the last frame. Throws
// UserError, before writing anything, for a path that cannot be written, is
// an input, or is a folder that holds an input. A video's encoder tells
// `note` what it chose, naming the output.
std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             const VideoSettings& video,
                                             const video::VideoWriter::Note& note);

}  // namespace zamcv
