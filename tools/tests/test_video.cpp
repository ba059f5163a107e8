// test_video: makes and inspects videos for the tool's tests and benchmark,
// through the tool's own video layer.
// usage: test_video write OUT FRAMES WIDTH HEIGHT [RATE]
//          a textured scene moving to and fro; FRAMES may be 0 for an empty
//          video; RATE is N or N/D (default 25). .avi is written as MJPEG, .mp4
//          as H.264 where FFmpeg has libx264, else MPEG-4 Part 2.
//        test_video info FILE
//          prints "codec=C rate=N/D frames=F", the frames counted by decoding them.
#include "VideoReader.h"
#include "VideoWriter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using zamcv::video::Rational;

int usage()
{
    std::fprintf(stderr, "usage: test_video write OUT FRAMES WIDTH HEIGHT [RATE]\n"
                         "       test_video info FILE\n");
    return 2;
}

// "30000/1001" or "25".
Rational rateOf(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return {std::stoi(text), 1};
    return {std::stoi(text.substr(0, slash)), std::stoi(text.substr(slash + 1))};
}

int write(const std::string& path, int frames, cv::Size size, Rational rate)
{
    const cv::Size room(100, 80);
    cv::Mat texture(size + room, CV_8UC3);
    cv::RNG random(17);
    for (int y = 0; y < texture.rows; y += 8)
        for (int x = 0; x < texture.cols; x += 8)
            texture(cv::Rect(x, y, 8, 8) & cv::Rect(cv::Point(), texture.size()))
                .setTo(cv::Scalar(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256)));
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 1.0);
    zamcv::video::VideoWriter writer(path, size, rate);
    for (int i = 0; i < frames; ++i) {
        const int dx = cvRound(room.width / 2 * (1 + std::sin(i / 20.0)));
        const int dy = cvRound(room.height / 2 * (1 + std::cos(i / 25.0)));
        writer.write(texture(cv::Rect(cv::Point(std::min(dx, room.width - 1), std::min(dy, room.height - 1)), size)));
    }
    writer.finish();
    return 0;
}

int info(const std::string& path)
{
    zamcv::video::VideoReader reader(path);
    const zamcv::video::VideoInfo& info = reader.info();
    int frames = 0;
    while (reader.read())
        ++frames;
    std::printf("codec=%s rate=%d/%d frames=%d\n", info.codec.c_str(), info.frameRate.num,
                info.frameRate.den, frames);
    return 0;
}

}  // namespace

int run(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && (argc == 6 || argc == 7))
        return write(argv[2], std::stoi(argv[3]), cv::Size(std::stoi(argv[4]), std::stoi(argv[5])),
                     rateOf(argc == 7 ? argv[6] : "25"));
    if (command == "info" && argc == 3)
        return info(argv[2]);
    return usage();
}

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const zamcv::video::VideoError& error) {
        std::fprintf(stderr, "test_video: %s\n", error.what());
        return 1;
    }
}
