// VideoFixtures: procedural frames, temporary folders and ffmpeg's programs.
#include "VideoFixtures.h"

#include <VideoWriter.h>

#include <cmath>
#include <cstdio>
#include <random>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace zamcv::video::testing {

cv::Mat movingTexture(int index, cv::Size size)
{
    // One texture, large enough for every frame the tests write: slow waves
    // of colour (which 4:2:0 chroma keeps) over a fine one of brightness.
    // Made in a plain loop, so that no thread is started before the tests
    // that fork.
    static const cv::Mat texture = [] {
        cv::Mat pixels(1200, 1600, CV_8UC3);
        for (int y = 0; y < pixels.rows; ++y) {
            for (int x = 0; x < pixels.cols; ++x) {
                cv::Vec3b& pixel = pixels.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c)
                    pixel[c] = cv::saturate_cast<uchar>(128 + 45 * std::sin(0.11 * x + 0.07 * y + c) +
                                                        35 * std::sin(0.05 * x - 0.13 * y + 2 * c) +
                                                        30 * std::sin(0.37 * x + 0.29 * y));
            }
        }
        return pixels;
    }();
    const cv::Point shift(3 * index % (texture.cols - size.width), 2 * index % (texture.rows - size.height));
    return texture(cv::Rect(shift, size)).clone();
}

std::string writeVideo(const std::string& path, int frames, cv::Size size, Rational frameRate)
{
    VideoWriter writer(path, size, frameRate);
    for (int i = 0; i < frames; ++i)
        writer.write(movingTexture(i, size));
    writer.finish();
    return writer.encoder();
}

TempDir::TempDir()
{
    std::random_device seed;
    m_path = fs::temp_directory_path() / ("zamcv_video_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directory(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

bool haveFfmpegPrograms()
{
    return *ZAM_FFMPEG && *ZAM_FFPROBE;
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
#ifdef _WIN32
    result.status = status;
#else
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ffmpeg(const std::string& arguments)
{
    return shellQuoted(ZAM_FFMPEG) + " -nostdin -hide_banner -v error " + arguments;
}

std::string ffprobe(const std::string& arguments)
{
    return shellQuoted(ZAM_FFPROBE) + " -hide_banner -v error " + arguments;
}

std::vector<std::string> ffmpegRawFrames(const std::string& path, const std::string& pixelFormat,
                                         size_t frameBytes)
{
    const CommandResult decoded = runCommand(ffmpeg("-i " + shellQuoted(path) +
                                                    " -fps_mode passthrough -f rawvideo -pix_fmt " +
                                                    pixelFormat + " -"));
    std::vector<std::string> frames;
    if (decoded.status != 0)
        return frames;
    for (size_t at = 0; at + frameBytes <= decoded.output.size(); at += frameBytes)
        frames.push_back(decoded.output.substr(at, frameBytes));
    return frames;
}

}  // namespace zamcv::video::testing
