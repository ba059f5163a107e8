// Part of an input, as zamcv track reads it with --start, --duration and
// --frames: the very frames ffmpeg gives with -ss, -t and -frames:v on the
// same file, and their times those ffprobe reads, on an MJPEG .avi (every
// frame a key frame), an H.264 .mp4 whose seeks land mid-GOP, a variable-rate
// .mp4, an MPEG-TS that starts at 1.44 s and an image sequence.
#include "VideoFixtures.h"

#include "cli/OptionTable.h"
#include "cli/Parse.h"
#include "commands/Commands.h"
#include "detail/UserError.h"
#include "commands/TrackRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace zamcv {
namespace {

using video::testing::CommandResult;
using video::testing::ffmpeg;
using video::testing::ffprobe;
using video::testing::runCommand;
using video::testing::shellQuoted;
using video::testing::TempDir;

const int kWidth = 96, kHeight = 64;

struct TestInput
{
    const char* name;
    const char* make;        // ffmpeg's arguments that write it, after the source
    const char* readAs;      // ffmpeg's input options that read it as zamcv does
};

// testsrc2 moves every frame, so that a frame off by one shows.
const TestInput kInputs[] = {
    {"every_key.avi", "-c:v mjpeg -q:v 3", ""},
    {"gop25.mp4", "-c:v libx264 -g 25 -bf 2 -pix_fmt yuv420p", ""},
    {"variable.mp4",
     "-vf setpts='N/25/TB+if(gt(N\\,10)\\,0.5/TB\\,0)' -fps_mode passthrough -c:v libx264 -g 25 "
     "-pix_fmt yuv420p",
     ""},
    {"late_start.ts", "-c:v mpeg2video -g 12 -f mpegts", ""},
    {"frame_%03d.png", "-pix_fmt gray -start_number 0", "-framerate 10"},  // grey: its own luma
};

// --start, --duration and --frames as both programs take them; empty: not given.
struct Range
{
    const char* start;
    const char* duration;
    const char* frames;
};

const Range kRanges[] = {
    {"", "", "7"},
    {"1.3", "", ""},           // mid-GOP in the .mp4, between frames at 25 fps
    {"0:01.5", "0.5", ""},     // the duration ends it
    {"0.52", "1", "4"},        // the count ends it; in the gap of the variable-rate file
    {"2", "0.3", "20"},
    {"0", "", ""},
};

struct Frames
{
    std::vector<std::string> grey;
    std::vector<double> times;
};

std::string make(const TempDir& dir, const TestInput& input)
{
    const std::string path = dir.file(input.name);
    const CommandResult made = runCommand(
        ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
               ":rate=25:duration=3 " + input.make + " " + shellQuoted(path)));
    EXPECT_EQ(made.status, 0) << input.name;
    return path;
}

// ffmpeg's luma planes of the range, each frame as it was decoded.
std::vector<std::string> ffmpegFrames(const TestInput& input, const std::string& path, const Range& range)
{
    std::string options = input.readAs;
    if (*range.start)
        options += std::string(" -ss ") + range.start;
    if (*range.duration)
        options += std::string(" -t ") + range.duration;
    std::string output = "-vf extractplanes=y -fps_mode passthrough -f rawvideo";
    if (*range.frames)
        output += std::string(" -frames:v ") + range.frames;
    const CommandResult decoded = runCommand(ffmpeg(options + " -i " + shellQuoted(path) + " " + output + " -"));
    EXPECT_EQ(decoded.status, 0);
    std::vector<std::string> frames;
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight;
    for (size_t at = 0; at + bytes <= decoded.output.size(); at += bytes)
        frames.push_back(decoded.output.substr(at, bytes));
    return frames;
}

// ffprobe's time of every frame, from the container's start.
std::vector<double> ffprobeTimes(const std::string& path)
{
    const CommandResult probed = runCommand(ffprobe(
        "-select_streams v -show_entries frame=best_effort_timestamp_time:format=start_time "
        "-of default=noprint_wrappers=1:nokey=0 " + shellQuoted(path)));
    EXPECT_EQ(probed.status, 0);
    std::vector<double> times;
    double start = 0;
    std::istringstream lines(probed.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const double value = std::stod(line.substr(equals + 1));
        if (key == "start_time")
            start = value;
        else
            times.push_back(value);
    }
    for (double& time : times)
        time -= start;
    return times;
}

// What zamcv track reads of `path` with the range's options.
Frames zamcvFrames(const std::string& path, const Range& range)
{
    std::vector<std::string> args = {path};
    for (const auto& [name, value] : {std::pair{"--start", range.start}, {"--duration", range.duration},
                                      {"--frames", range.frames}})
        if (*value)
            args.insert(args.end(), {name, value});
    const Options options = parseOptions(*findCommand("track"), args);
    std::unique_ptr<FrameSource> source = openFrames(options.operands, inputSettingsOf(options));
    source->checkFrames();
    Frames frames;
    while (std::optional<Frame> frame = source->next()) {
        const cv::Mat grey = cv::cvarrToMat(frame->grey.iplImage());
        frames.grey.emplace_back(reinterpret_cast<const char*>(grey.data), grey.total());
        frames.times.push_back(frame->time.seconds());
    }
    return frames;
}

// The frames of an image sequence are 1/10 s apart, as ffmpeg reads them at
// -framerate 10.
std::vector<double> sequenceTimes(std::size_t frames)
{
    std::vector<double> times;
    for (std::size_t i = 0; i < frames; ++i)
        times.push_back(static_cast<double>(i) / 10);
    return times;
}

TEST(FrameRange, FramesAndTimesAreThoseOfFfmpegAndFfprobe)
{
    if (!video::testing::haveFfmpegPrograms())
        GTEST_SKIP() << "ffmpeg and ffprobe cannot run beside this build";
    TempDir dir;
    for (const TestInput& input : kInputs) {
        const std::string path = make(dir, input);
        const bool sequence = *input.readAs != 0;
        const std::vector<double> all =
            sequence ? sequenceTimes(zamcvFrames(path, {"", "", ""}).grey.size()) : ffprobeTimes(path);
        for (const Range& range : kRanges) {
            SCOPED_TRACE(std::string(input.name) + " --start '" + range.start + "' --duration '" +
                         range.duration + "' --frames '" + range.frames + "'");
            const std::vector<std::string> expected = ffmpegFrames(input, path, range);
            const Frames ours = zamcvFrames(path, range);
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(ours.grey.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(ours.grey[i] == expected[i]) << "frame " << i;

            // The times are ffprobe's, from the first frame tracked on.
            std::size_t first = 0;
            while (first < all.size() && std::abs(all[first] - ours.times.front()) > 1e-6)
                ++first;
            ASSERT_LE(first + ours.times.size(), all.size()) << ours.times.front();
            for (std::size_t i = 0; i < ours.times.size(); ++i)
                EXPECT_NEAR(ours.times[i], all[first + i], 1e-6) << "frame " << i;
        }
    }
}

TEST(FrameRange, StartAfterTheLastFrameNamesTheDuration)
{
    TempDir dir;
    const std::string path = dir.file("short.avi");
    video::testing::writeVideo(path, 10, {kWidth, kHeight}, {25, 1});
    // As given, and in seconds as the message gives it.
    for (const auto& [start, seconds] : {std::pair{"0.4", "0.4"}, {"0.39", "0.39"}, {"1:00", "60"}}) {
        SCOPED_TRACE(start);
        const Options options = parseOptions(*findCommand("track"), {path, "--start", start});
        try {
            std::unique_ptr<FrameSource> source = openFrames(options.operands, inputSettingsOf(options));
            while (source->next()) {
            }
            ADD_FAILURE() << "a frame was read";
        } catch (const UserError& error) {
            EXPECT_EQ(std::string(error.what()),
                      path + ": --start " + seconds + " starts after the end (its duration is 0.400 s)");
        }
    }
}

}  // namespace
}  // namespace zamcv
