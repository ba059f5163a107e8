// VideoFixtures: what the video layer's tests share: frames of a texture moved
// by known amounts, videos written from them, a temporary folder, and
// ffmpeg's programs run on the files.
#pragma once

#include <VideoTypes.h>

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace zamcv::video::testing {

// Frame `index` of a blurred random texture moved 3 pixels right and 2 down a
// frame, in BGR; no two frames alike.
cv::Mat movingTexture(int index, cv::Size size);

// Writes `frames` frames of movingTexture with the layer's own writer; returns
// the name of the encoder it used.
std::string writeVideo(const std::string& path, int frames, cv::Size size, Rational frameRate);

// A folder of the test's own, removed with what it holds.
class TempDir
{
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    std::string file(const std::string& name) const { return (m_path / name).u8string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Whether ffmpeg and ffprobe can be run beside the tests.
bool haveFfmpegPrograms();

// A shell command's exit status and standard output.
struct CommandResult
{
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// `text` as one word of a shell command.
std::string shellQuoted(const std::string& text);

// "ffmpeg -v error ARGUMENTS" and "ffprobe -v error ARGUMENTS", quoted for the shell.
std::string ffmpeg(const std::string& arguments);
std::string ffprobe(const std::string& arguments);

// ffmpeg's own decode of `path` to raw `pixelFormat` frames of `frameBytes`
// bytes each, every frame passed through as decoded.
std::vector<std::string> ffmpegRawFrames(const std::string& path, const std::string& pixelFormat,
                                         size_t frameBytes);

}  // namespace zamcv::video::testing
