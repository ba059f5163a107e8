// show_frames: shows known frames through the preview, as the tool would, for
// the tests under Xvfb.
//   show_frames TITLE FPS FRAMES FOLDER
// Writes every frame to FOLDER/frame-K.png first, then shows them at FPS (0:
// as fast as possible) until the last or until a stop is asked, then writes
// FOLDER/shown.txt (per frame shown a line: its index and the milliseconds
// since just before the first was shown) under a temporary name and
// moves it into place: the run's output, finished. Exits 0; 2 with one line
// when no window can be shown; 128 + the signal, writing nothing, on SIGINT
// or SIGTERM.
#include <Preview.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::atomic<int> stopSignal{0};

extern "C" void onStop(int signal) { stopSignal.store(signal); }

// Frame k: a colour of its own, a grid, and its number.
cv::Mat frame(int k)
{
    cv::Mat pixels(120, 160, CV_8UC3, cv::Scalar(k * 37 % 200 + 30, 90 + k * 11 % 100, 200 - k * 23 % 150));
    for (int x = 0; x < pixels.cols; x += 20)
        cv::line(pixels, {x, 0}, {x, pixels.rows - 1}, {255, 255, 255});
    cv::putText(pixels, std::to_string(k), {20, 80}, cv::FONT_HERSHEY_SIMPLEX, 1.5, {0, 0, 0}, 3);
    return pixels;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: show_frames TITLE FPS FRAMES FOLDER\n", stderr);
        return 2;
    }
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    const int frames = std::stoi(argv[3]);
    const std::filesystem::path folder = argv[4];
    for (int k = 0; k < frames; ++k)
        cv::imwrite((folder / ("frame-" + std::to_string(k) + ".png")).string(), frame(k));

    std::string shown;
    std::chrono::steady_clock::time_point first;
    try {
        zamcv::preview::Preview preview(argv[1], std::stod(argv[2]),
                                        [] { return stopSignal.load() != 0; });
        for (int k = 0; k < frames && !preview.stopAsked() && !stopSignal.load(); ++k) {
            // Timed from just before the first frame is shown: each later frame
            // is due a period after the one before it was shown, so the pace
            // cannot be measured short by the time the first show took.
            if (k == 0)
                first = std::chrono::steady_clock::now();
            preview.show(frame(k));
            const auto now = std::chrono::steady_clock::now();
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - first);
            if (!preview.stopAsked() && !stopSignal.load())
                shown += std::to_string(k) + " " + std::to_string(since.count()) + "\n";
        }
    } catch (const zamcv::preview::PreviewUnavailable& error) {
        std::fprintf(stderr, "show_frames: %s\n", error.what());
        return 2;
    }
    if (const int signal = stopSignal.load())
        return 128 + signal;
    std::ofstream(folder / "shown.txt.part") << shown;
    std::filesystem::rename(folder / "shown.txt.part", folder / "shown.txt");
    return 0;
}
