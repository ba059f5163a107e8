// video_frames: writes every frame of a video as an image file, so that the
// tool's tests can compare the pixels of a video output with other outputs.
// usage: video_frames VIDEO OUT_PATTERN   (a printf pattern: frame_%04d.ppm)
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_frames VIDEO OUT_PATTERN\n");
        return 2;
    }
    cv::VideoCapture video(argv[1]);
    if (!video.isOpened()) {
        std::fprintf(stderr, "video_frames: cannot open %s\n", argv[1]);
        return 2;
    }
    cv::Mat frame;
    for (int i = 0; video.read(frame); ++i)
        if (!cv::imwrite(cv::format(argv[2], i), frame))
            return 1;
    return 0;
}
