// track_floor: the floor under zamcv track without output. A video's grey
// frames are decoded into memory first; then only the tracking is timed: the
// library's calls as zamcv track makes them (its Tracker, with its defaults
// and threads), frame after frame. Prints the loop's wall-clock seconds.
// usage: track_floor VIDEO [--sequential]
#include "VideoReader.h"
#include "cli/Threads.h"
#include "track/Tracker.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<CZamImg8u> decodedFrames(const char* path)
{
    std::vector<CZamImg8u> frames;
    zamcv::video::VideoReader video(path);
    while (std::optional<zamcv::video::VideoFrame> frame = video.read()) {
        CZamImg8u grey(frame->grey().cols, frame->grey().rows, 1);
        frame->grey().copyTo(cv::cvarrToMat(grey.writableIplImage()));
        frames.push_back(grey);
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--sequential") != 0)) {
        std::fprintf(stderr, "usage: track_floor VIDEO [--sequential]\n");
        return 2;
    }
    const std::vector<CZamImg8u> frames = decodedFrames(argv[1]);
    if (frames.empty())
        return 1;
    const zamcv::TrackingThreads threads = zamcv::fitTrackingThreads(argc == 3);
    // zamcv track's defaults.
    zamcv::TrackSettings settings{200, 0.01, 10, 10, false, 1, 0, 0};
    settings.threads = threads.slices;
    settings.buildsAhead = threads.buildsAhead;
    const auto begin = std::chrono::steady_clock::now();
    zamcv::Tracker tracker(settings, frames[0].roiWidth(), frames[0].roiHeight());
    tracker.start(frames[0], frames.size() > 1 ? &frames[1] : nullptr);
    for (std::size_t i = 1; i < frames.size(); ++i)
        tracker.follow(frames[i - 1], frames[i], i + 1 < frames.size() ? &frames[i + 1] : nullptr);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    std::printf("%.4f\n", seconds.count());
    return 0;
}
