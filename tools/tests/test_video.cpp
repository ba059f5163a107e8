// test_video: makes and inspects videos for the tool's tests and benchmark.
// usage: test_video write OUT FRAMES WIDTH HEIGHT [FPS]
//          a textured scene moving to and fro; FRAMES may be 0 for an empty video.
//          .avi is written as MJPEG, .mp4 as H.264 when OpenCV can, else MPEG-4 Part 2.
//        test_video info FILE
//          prints "fourcc=XXXX fps=F frames=N", the frames counted by decoding them.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: test_video write OUT FRAMES WIDTH HEIGHT [FPS]\n"
                         "       test_video info FILE\n");
    return 2;
}

bool openWriter(cv::VideoWriter& writer, const std::string& path, double fps, cv::Size size)
{
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".avi") == 0)
        return writer.open(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                           fps, size);
    return writer.open(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('a', 'v', 'c', '1'), fps, size) ||
           writer.open(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps, size);
}

int write(const std::string& path, int frames, cv::Size size, double fps)
{
    const cv::Size room(100, 80);
    cv::Mat texture(size + room, CV_8UC3);
    cv::RNG random(17);
    for (int y = 0; y < texture.rows; y += 8)
        for (int x = 0; x < texture.cols; x += 8)
            texture(cv::Rect(x, y, 8, 8) & cv::Rect(cv::Point(), texture.size()))
                .setTo(cv::Scalar(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256)));
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 1.0);
    cv::VideoWriter writer;
    if (!openWriter(writer, path, fps, size))
        return 1;
    for (int i = 0; i < frames; ++i) {
        const int dx = cvRound(room.width / 2 * (1 + std::sin(i / 20.0)));
        const int dy = cvRound(room.height / 2 * (1 + std::cos(i / 25.0)));
        writer.write(texture(cv::Rect(cv::Point(std::min(dx, room.width - 1), std::min(dy, room.height - 1)), size)));
    }
    return 0;
}

int info(const std::string& path)
{
    // OpenCV's own MJPEG reader where there is no FFmpeg (Windows).
    cv::VideoCapture capture(path, cv::CAP_FFMPEG);
    if (!capture.isOpened())
        capture.open(path, cv::CAP_OPENCV_MJPEG);
    if (!capture.isOpened())
        return 1;
    const int fourcc = static_cast<int>(capture.get(cv::CAP_PROP_FOURCC));
    const double fps = capture.get(cv::CAP_PROP_FPS);
    int frames = 0;
    for (cv::Mat frame; capture.read(frame);)
        ++frames;
    std::printf("fourcc=%c%c%c%c fps=%g frames=%d\n", fourcc & 255, (fourcc >> 8) & 255,
                (fourcc >> 16) & 255, (fourcc >> 24) & 255, fps, frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && (argc == 6 || argc == 7))
        return write(argv[2], std::stoi(argv[3]), cv::Size(std::stoi(argv[4]), std::stoi(argv[5])),
                     argc == 7 ? std::stod(argv[6]) : 25);
    if (command == "info" && argc == 3)
        return info(argv[2]);
    return usage();
}
