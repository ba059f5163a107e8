// write_report: writes the report page of a synthetic run, for the browser
// test and the README's screenshot, without running the tool.
//   write_report OUT.html FRAMES
// The run has FRAMES frames, an input name holding markup, a newline and bytes
// that are not UTF-8, and one value of each kind that is not measured.
#include <RunReport.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

using zamcv::report::FrameRecord;
using zamcv::report::KeyFrame;
using zamcv::report::RunReport;

// A picture standing for an annotated frame: a gradient with rings on it.
std::vector<unsigned char> keyFrameJpeg(int frame)
{
    cv::Mat picture(180, 320, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        picture.row(y).setTo(cv::Scalar(40 + y / 2, 90, 160 - y / 3));
    for (int i = 0; i < 12; ++i)
        cv::circle(picture, {20 + 25 * i, 60 + (i * 37 + frame * 5) % 90}, 5, {0, 255, 0}, 2);
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", picture, jpeg);
    return jpeg;
}

RunReport syntheticRun(int frameCount)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    RunReport run;
    run.inputs = {"clips/</script><b>walk\n\xff\xfe.mp4"};
    run.settings = {{"fb-check", "1 px"}, {"max-corners", "200"}, {"detect-every", "10"}};
    run.width = 640;
    run.height = 360;
    run.totalSeconds = 0.04 * frameCount;
    int live = 0;
    for (int i = 0; i < frameCount; ++i) {
        FrameRecord frame;
        frame.detected = i % 10 == 0;
        frame.lost = i == 0 ? 0 : static_cast<int>(live * 0.05 * unit(random));
        frame.left = i == 0 ? 0 : static_cast<int>(live * 0.02 * unit(random));
        frame.tracked = live - frame.lost - frame.left;
        frame.added = frame.detected ? 200 - frame.tracked : 0;
        live = frame.tracked + frame.added;
        frame.readMs = 2 + unit(random);
        frame.trackMs = i == 0 ? zamcv::report::notMeasured : 8 + 3 * unit(random);
        frame.drawMs = 1 + 0.5 * unit(random);
        frame.writeMs = 4 + 2 * unit(random);
        frame.trueErrorPx = i == 0 ? zamcv::report::notMeasured : 0.05 + 0.1 * unit(random);
        run.frames.push_back(frame);
    }
    std::geometric_distribution<int> length(0.08);
    for (int track = 0; track < 600; ++track)
        run.trackLengths.push_back(1 + length(random));
    std::exponential_distribution<double> fbError(6);
    for (int step = 0; step < 3000; ++step)
        run.fbErrorsPx.push_back(fbError(random));
    run.fbErrorsPx.push_back(std::nan(""));
    if (frameCount > 0) {
        run.keyFrames.push_back({0, "first frame", keyFrameJpeg(0)});
        run.keyFrames.push_back({frameCount - 1, "last frame <of the run>", keyFrameJpeg(frameCount - 1)});
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: write_report OUT.html FRAMES\n", stderr);
        return 2;
    }
    std::ofstream page(argv[1], std::ios::binary);
    zamcv::report::writeHtml(page, syntheticRun(std::stoi(argv[2])));
    page.close();
    return page ? 0 : 1;
}
