// empty_video: writes a video file that holds no frames, for the tool's tests
// of a video without frames.
// usage: empty_video OUT.avi
#include <opencv2/videoio.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: empty_video OUT.avi\n");
        return 2;
    }
    cv::VideoWriter writer(argv[1], cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                           25, cv::Size(64, 48));
    return writer.isOpened() ? 0 : 1;
}
