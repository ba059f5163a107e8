// video_frames: writes every frame of a video as an image file, so that the
// tool's tests can compare the pixels of a video output with other outputs.
// Decodes through the tool's own video layer.
// usage: video_frames VIDEO OUT_PATTERN   (a printf pattern: frame_%04d.ppm)
#include "VideoReader.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_frames VIDEO OUT_PATTERN\n");
        return 2;
    }
    try {
        zamcv::video::VideoReader video(argv[1]);
        cv::Mat bgr(video.info().height, video.info().width, CV_8UC3);
        for (int i = 0; const auto frame = video.read(); ++i) {
            frame->toBgr(bgr);
            if (!cv::imwrite(cv::format(argv[2], i), bgr))
                return 1;
        }
    } catch (const zamcv::video::VideoError& error) {
        std::fprintf(stderr, "video_frames: %s\n", error.what());
        return 2;
    }
    return 0;
}
