// What the video layer writes reads back whole, at the exact frame rate, and
// what it reads equals ffmpeg's own decode of the same file.
#include "VideoFixtures.h"

#include <VideoReader.h>
#include <VideoWriter.h>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace zamcv::video;
using namespace zamcv::video::testing;

namespace {

const cv::Size kSize(320, 240);

struct Container
{
    const char* extension;
    const char* encoder;  // the writer's first choice
    const char* codec;    // as the reader names what that encoder wrote
    // Times in the rate's own time base and the frame count in the file;
    // Matroska and WebM keep milliseconds and no count.
    bool exactTimes;
};
const Container kContainers[] = {
    {".avi", "mjpeg", "mjpeg", true},  {".mp4", "libx264", "h264", true},
    {".mov", "libx264", "h264", true}, {".mkv", "libx264", "h264", false},
    {".webm", "libvpx-vp9", "vp9", false}};

// An FFmpeg without libx264 (the LGPL build for Windows) writes H.264's
// containers as MPEG-4 Part 2, which the reader calls mpeg4; one without
// libvpx-vp9 writes WebM as VP8.
std::string codecWritten(const Container& container, const std::string& encoder)
{
    if (encoder == container.encoder)
        return container.codec;
    return encoder == "libvpx" ? "vp8" : encoder;
}

// How far a frame time may lie from the exact one: milliseconds are rounded.
double timeTolerance(const Container& container)
{
    return container.exactTimes ? 1e-9 : 0.5e-3 + 1e-9;
}

// Writes `frames` frames as `path` in `container`; returns the encoder used,
// or nothing where this FFmpeg has no encoder for WebM (the LGPL build for
// Windows), which must then be refused in so many words.
std::optional<std::string> writeIn(const Container& container, const std::string& path,
                                   int frames, Rational frameRate)
{
    try {
        return writeVideo(path, frames, kSize, frameRate);
    } catch (const VideoError& error) {
        EXPECT_EQ(std::string(container.extension), ".webm") << error.what();
        EXPECT_EQ(std::string(error.what()),
                  path + ": cannot be written: FFmpeg here has no VP9 or VP8 encoder");
        return std::nullopt;
    }
}

std::string describe(const VideoFrame& frame)
{
    return "frame " + std::to_string(frame.index());
}

}  // namespace

TEST(VideoRoundTrip, EveryFrameReadsBackInOrderWithinCodecLoss)
{
    TempDir dir;
    for (const Container& container : kContainers) {
        SCOPED_TRACE(container.extension);
        const std::string path = dir.file(std::string("moving") + container.extension);
        const int frames = 40;
        const std::optional<std::string> written = writeIn(container, path, frames, {25, 1});
        if (!written)
            continue;
        const std::string encoder = *written;
        if (std::string(container.encoder) == "libx264")
            EXPECT_TRUE(encoder == "libx264" || encoder == "mpeg4") << encoder;
        else if (std::string(container.encoder) == "libvpx-vp9")
            EXPECT_TRUE(encoder == "libvpx-vp9" || encoder == "libvpx") << encoder;
        else
            EXPECT_EQ(encoder, container.encoder);

        VideoReader reader(path);
        const VideoInfo& info = reader.info();
        EXPECT_EQ(info.width, kSize.width);
        EXPECT_EQ(info.height, kSize.height);
        EXPECT_EQ(info.frameRate, (Rational{25, 1}));
        EXPECT_EQ(info.frameCount, container.exactTimes ? frames : 0);
        EXPECT_NEAR(info.duration, frames / 25.0, timeTolerance(container));
        EXPECT_EQ(info.codec, codecWritten(container, encoder));

        cv::Mat bgr(kSize, CV_8UC3);
        cv::Mat grey;
        int read = 0;
        while (const auto frame = reader.read()) {
            SCOPED_TRACE(describe(*frame));
            ASSERT_LT(read, frames);
            EXPECT_EQ(frame->index(), read);
            EXPECT_NEAR(frame->time().seconds(), read / 25.0, timeTolerance(container));
            // The frame written scores far above the next one, moved by 3 and 2 pixels.
            const cv::Mat original = movingTexture(read, kSize);
            frame->toBgr(bgr);
            const double own = cv::PSNR(bgr, original);
            EXPECT_GT(own, 32);
            EXPECT_GT(own, cv::PSNR(bgr, movingTexture(read + 1, kSize)) + 5);
            cv::cvtColor(original, grey, cv::COLOR_BGR2GRAY);
            EXPECT_GT(cv::PSNR(frame->grey(), grey), 32);
            ++read;
        }
        EXPECT_EQ(read, frames);
    }
}

TEST(VideoRoundTrip, FramesStayValidAfterTheReaderMovesOn)
{
    TempDir dir;
    const std::string path = dir.file("held.mp4");
    writeVideo(path, 12, kSize, {25, 1});
    VideoReader reader(path);
    std::vector<VideoFrame> held;
    while (auto frame = reader.read())
        held.push_back(std::move(*frame));
    ASSERT_EQ(held.size(), 12u);
    cv::Mat bgr(kSize, CV_8UC3);
    for (size_t i = 0; i < held.size(); ++i) {
        held[i].toBgr(bgr);
        EXPECT_GT(cv::PSNR(bgr, movingTexture(static_cast<int>(i), kSize)), 32) << "frame " << i;
    }
}

TEST(VideoWriter, EveryContainerDecodesWithNoErrorInFfmpeg)
{
    if (!haveFfmpegPrograms())
        GTEST_SKIP() << "ffmpeg cannot be run beside a build for another system";
    TempDir dir;
    for (const Container& container : kContainers) {
        const std::string path = dir.file(std::string("clean") + container.extension);
        if (!writeIn(container, path, 30, {25, 1}))
            continue;
        const CommandResult decoded = runCommand(ffmpeg("-i " + shellQuoted(path) + " -f null - 2>&1"));
        EXPECT_EQ(decoded.status, 0) << path;
        EXPECT_EQ(decoded.output, "") << path;
    }
}

TEST(VideoWriter, NtscRateIsKeptExactlyInEveryContainer)
{
    TempDir dir;
    for (const Container& container : kContainers) {
        SCOPED_TRACE(container.extension);
        const std::string path = dir.file(std::string("ntsc") + container.extension);
        const int frames = 30;
        if (!writeIn(container, path, frames, {30000, 1001}))
            continue;

        VideoReader reader(path);
        EXPECT_EQ(reader.info().frameRate, (Rational{30000, 1001}));
        int read = 0;
        while (const auto frame = reader.read()) {
            const Timestamp time = frame->time();
            if (container.exactTimes) {
                // ticks / timeBase == read * 1001 / 30000, exactly
                EXPECT_EQ(time.ticks * time.timeBase.num * 30000,
                          std::int64_t{read} * 1001 * time.timeBase.den) << "frame " << read;
            } else {
                EXPECT_NEAR(time.seconds(), read * 1001 / 30000.0, timeTolerance(container));
            }
            ++read;
        }
        EXPECT_EQ(read, frames);

        if (haveFfmpegPrograms()) {
            const CommandResult probed = runCommand(ffprobe(
                "-select_streams v:0 -count_frames -show_entries "
                "stream=r_frame_rate,avg_frame_rate,nb_read_frames -of default=noprint_wrappers=1 " +
                shellQuoted(path)));
            EXPECT_EQ(probed.status, 0);
            EXPECT_EQ(probed.output,
                      "r_frame_rate=30000/1001\navg_frame_rate=30000/1001\nnb_read_frames=30\n");
        }
    }
}

TEST(VideoWriter, NameWithAColonIsAFileName)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold no colon";
#else
    TempDir dir;
    const std::string path = dir.file("concat:x.avi");
    writeVideo(path, 3, kSize, {25, 1});
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "concat:x.avi"));
    VideoReader reader(path);
    int read = 0;
    while (reader.read())
        ++read;
    EXPECT_EQ(read, 3);
#endif
}

TEST(VideoRoundTrip, NamesInAnyLanguageAreWrittenAndReadUnderThoseNames)
{
    TempDir dir;
    // UTF-8, as the layer takes names; the last two lie outside code page 1252.
    for (const char* name : {"café.avi", "日本.mp4", "Ελληνικά.avi"}) {
        const std::filesystem::path file = dir.path() / std::filesystem::u8path(name);
        writeVideo(file.u8string(), 3, kSize, {25, 1});
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << name;
        VideoReader reader(file.u8string());
        int read = 0;
        while (reader.read())
            ++read;
        EXPECT_EQ(read, 3) << name;
    }
}

// The same file read by the layer and decoded by ffmpeg: for each pixel
// format, what ffmpeg is asked for and how many bytes its frames take.
struct Decoded
{
    const char* name;
    const char* ffmpegArguments;  // turns the layer's .avi into the file read
    const char* pixelFormat;      // the reader's pixel format of that file
    bool lumaPlane;
};
const Decoded kDecoded[] = {
    {"mjpeg.avi", nullptr, "yuvj420p", true},
    {"h264.mp4", nullptr, "yuv420p", true},
    {"h264-422.mkv", "-c:v libx264 -pix_fmt yuv422p -crf 18", "yuv422p", true},
    {"png.mkv", "-c:v png -pix_fmt rgb24", "rgb24", false},
    {"raw-bgr.avi", "-c:v rawvideo -pix_fmt bgr24", "bgr24", false},
};

size_t frameBytes(const std::string& pixelFormat, cv::Size size)
{
    const size_t pixels = static_cast<size_t>(size.area());
    if (pixelFormat == "gray")
        return pixels;
    if (pixelFormat == "bgr24" || pixelFormat == "rgb24" || pixelFormat == "yuv444p")
        return 3 * pixels;
    if (pixelFormat == "yuv422p")
        return 2 * pixels;
    return pixels * 3 / 2;  // 4:2:0 of an even size
}

// Makes the file of `decoded`: written by the layer, or transcoded by ffmpeg from it.
std::string makeDecodedFile(const TempDir& dir, const Decoded& decoded)
{
    const std::string path = dir.file(decoded.name);
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!decoded.ffmpegArguments) {
        writeVideo(path, 10, kSize, {25, 1});
        return path;
    }
    const std::string source = dir.file(std::string(decoded.name) + ".source.avi");
    writeVideo(source, 10, kSize, {25, 1});
    const CommandResult made = runCommand(ffmpeg("-i " + shellQuoted(source) + " " + decoded.ffmpegArguments +
                                                 " " + shellQuoted(path)));
    EXPECT_EQ(made.status, 0) << path;
    return path;
}

std::string bytesOf(const cv::Mat& image)
{
    std::string bytes;
    for (int y = 0; y < image.rows; ++y)
        bytes.append(image.ptr<char>(y), image.cols * image.elemSize());
    return bytes;
}

// Converted pixels equal ffmpeg's. A build for another processor than
// ffmpeg's (the i386 one) converts with other SIMD code, whose rounding may
// differ by a level or two.
void expectSameConversion(const std::string& ours, const std::string& ffmpegs)
{
#ifdef ZAM_FFMPEG_NATIVE
    EXPECT_TRUE(ours == ffmpegs);
#else
    ASSERT_EQ(ours.size(), ffmpegs.size());
    int largest = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<uchar>(ours[i]) - static_cast<uchar>(ffmpegs[i])));
    EXPECT_LE(largest, 2);
#endif
}

TEST(VideoReader, GreyAndBgrEqualFfmpegsOwnDecode)
{
    if (!haveFfmpegPrograms())
        GTEST_SKIP() << "ffmpeg cannot be run beside a build for another system";
    TempDir dir;
    for (const Decoded& decoded : kDecoded) {
        SCOPED_TRACE(decoded.name);
        const std::string path = makeDecodedFile(dir, decoded);
        VideoReader reader(path);
        ASSERT_EQ(reader.info().pixelFormat, decoded.pixelFormat);

        // With a luma plane, grey is that plane, as ffmpeg decodes it;
        // without, it is ffmpeg's own conversion to grey.
        const std::string greyFormat = decoded.lumaPlane ? decoded.pixelFormat : "gray";
        const std::vector<std::string> ffmpegGrey =
            ffmpegRawFrames(path, greyFormat, frameBytes(greyFormat, kSize));
        const std::vector<std::string> ffmpegBgr = ffmpegRawFrames(path, "bgr24", frameBytes("bgr24", kSize));
        ASSERT_EQ(ffmpegGrey.size(), 10u);
        ASSERT_EQ(ffmpegBgr.size(), 10u);

        // BGR goes into a view of a larger picture, whose border stays as it was.
        cv::Mat picture(kSize.height + 4, kSize.width + 4, CV_8UC3, cv::Scalar(1, 2, 3));
        cv::Mat bgr = picture(cv::Rect(cv::Point(2, 2), kSize));
        size_t read = 0;
        while (const auto frame = reader.read()) {
            SCOPED_TRACE(describe(*frame));
            ASSERT_LT(read, ffmpegGrey.size());
            const size_t lumaBytes = static_cast<size_t>(kSize.area());
            EXPECT_TRUE(bytesOf(frame->grey()) == ffmpegGrey[read].substr(0, lumaBytes));
            frame->toBgr(bgr);
            expectSameConversion(bytesOf(bgr), ffmpegBgr[read]);
            ++read;
        }
        EXPECT_EQ(read, ffmpegGrey.size());
        const cv::Mat border = picture.clone();
        border(cv::Rect(cv::Point(2, 2), kSize)).setTo(cv::Scalar(1, 2, 3));
        EXPECT_EQ(cv::norm(border, cv::Mat(picture.size(), CV_8UC3, cv::Scalar(1, 2, 3)), cv::NORM_INF), 0);
    }
}

// MJPEG decodes several frames at once, in decoders of its own: over batches
// of every length, from the start or from a seek, the frames are one
// decoder's (ffmpeg's), in order, at their own times.
TEST(VideoReader, MjpegDecodedSideBySideGivesOneDecodersFramesInOrder)
{
    if (!haveFfmpegPrograms())
        GTEST_SKIP() << "ffmpeg cannot be run beside a build for another system";
    TempDir dir;
    const struct
    {
        int frames;
        int firstRead;  // frame index the reader is sought to
    } cases[] = {{1, 0}, {7, 0}, {8, 0}, {9, 0}, {37, 0}, {37, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames from " + std::to_string(c.firstRead));
        const std::string path = dir.file("side-" + std::to_string(c.frames) + ".avi");
        writeVideo(path, c.frames, kSize, {25, 1});
        const std::vector<std::string> ffmpegGrey =
            ffmpegRawFrames(path, "yuvj420p", frameBytes("yuvj420p", kSize));
        ASSERT_EQ(ffmpegGrey.size(), static_cast<size_t>(c.frames));
        VideoReader reader(path);
        if (c.firstRead > 0)
            reader.seek(c.firstRead * 1000000LL / 25);
        int index = c.firstRead;
        while (const auto frame = reader.read()) {
            ASSERT_LT(index, c.frames);
            EXPECT_EQ(frame->time().ticks * 25 * frame->time().timeBase.num,
                      static_cast<std::int64_t>(index) * frame->time().timeBase.den);
            EXPECT_TRUE(bytesOf(frame->grey()) ==
                        ffmpegGrey[static_cast<size_t>(index)].substr(0, static_cast<size_t>(kSize.area())))
                << "frame " << index;
            ++index;
        }
        EXPECT_EQ(index, c.frames);
    }
}

TEST(VideoReader, ToBgrRefusesAPictureOfAnotherSizeOrType)
{
    TempDir dir;
    const std::string path = dir.file("one.avi");
    writeVideo(path, 1, kSize, {25, 1});
    VideoReader reader(path);
    const auto frame = reader.read();
    ASSERT_TRUE(frame);
    cv::Mat smaller(kSize.height - 1, kSize.width, CV_8UC3);
    cv::Mat grey(kSize, CV_8UC1);
    cv::Mat empty;
    for (cv::Mat* wrong : {&smaller, &grey, &empty})
        EXPECT_THROW(frame->toBgr(*wrong), std::invalid_argument);
}

// swscale converts in blocks of pixels; a row whose width is not a multiple of
// the block must still be converted without a byte past its end.
TEST(VideoReader, ToBgrOfAnOddWidthWritesNothingBesideThePicture)
{
    TempDir dir;
    for (const cv::Size size : {cv::Size(50, 20), cv::Size(42, 14), cv::Size(30, 10)}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        const std::string path = dir.file("odd.avi");
        writeVideo(path, 2, size, {25, 1});
        VideoReader reader(path);
        const cv::Scalar guard(1, 2, 3);
        cv::Mat picture(size.height + 2, size.width + 32, CV_8UC3, guard);
        cv::Mat bgr = picture(cv::Rect(cv::Point(0, 0), size));
        while (const auto frame = reader.read())
            frame->toBgr(bgr);
        bgr.setTo(guard);
        EXPECT_EQ(cv::norm(picture, cv::Mat(picture.size(), CV_8UC3, guard), cv::NORM_INF), 0);
    }
}

// Each chroma sample of an MJPEG frame is the average of its own 2x2 pixels,
// an odd last column or row of its own alone: a colour edge at an even
// column, and a last column and row of another colour, stay sharp in the
// decoded chroma planes (ffmpeg's own decode, no upsampling).
TEST(VideoWriter, MjpegChromaSamplesAverageTheirOwnPixelsAtOddSizes)
{
    if (!haveFfmpegPrograms())
        GTEST_SKIP() << "ffmpeg cannot be run beside a build for another system";
    TempDir dir;
    for (const cv::Size size : {cv::Size(7, 5), cv::Size(641, 481)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const cv::Scalar blue(255, 0, 0), red(0, 0, 255), green(0, 255, 0);
        cv::Mat picture(size, CV_8UC3, blue);
        picture.colRange(0, size.width / 2 & ~1).setTo(green);  // edge at an even column
        picture.col(size.width - 1).setTo(red);
        picture.row(size.height - 1).setTo(red);
        const std::string path = dir.file("edges.avi");
        VideoWriter writer(path, size, {25, 1});
        writer.write(picture);
        writer.finish();

        cv::Mat ycrcb;
        cv::cvtColor(picture, ycrcb, cv::COLOR_BGR2YCrCb);
        const cv::Size chroma((size.width + 1) / 2, (size.height + 1) / 2);
        const size_t lumaBytes = static_cast<size_t>(size.area());
        const size_t chromaBytes = static_cast<size_t>(chroma.area());
        const std::vector<std::string> frames = ffmpegRawFrames(path, "yuvj420p", lumaBytes + 2 * chromaBytes);
        ASSERT_EQ(frames.size(), 1u);
        const auto* planes = reinterpret_cast<const unsigned char*>(frames[0].data());
        const cv::Mat cb(chroma, CV_8UC1, const_cast<unsigned char*>(planes + lumaBytes));
        const cv::Mat cr(chroma, CV_8UC1, const_cast<unsigned char*>(planes + lumaBytes + chromaBytes));
        // Samples wholly of one colour, away from JPEG's ringing at the edges.
        const auto expectSample = [&](int x, int y) {
            const cv::Vec3b own = ycrcb.at<cv::Vec3b>(std::min(2 * y, size.height - 1), std::min(2 * x, size.width - 1));
            EXPECT_NEAR(cr.at<unsigned char>(y, x), own[1], 12) << "sample " << x << "," << y;
            EXPECT_NEAR(cb.at<unsigned char>(y, x), own[2], 12) << "sample " << x << "," << y;
        };
        expectSample(chroma.width - 1, 0);               // the last column's own red
        expectSample(0, chroma.height - 1);              // the last row's own red
        expectSample(chroma.width - 1, chroma.height - 1);
        expectSample(0, 0);                              // green, left of the edge
    }
}

// MJPEG's frames carry JPEG's full-range colour: solid colours, primaries
// and the extremes included, read back as written, at odd sizes too (the last
// chroma column and row cover one pixel).
TEST(VideoWriter, MjpegReadsBackTheColoursWrittenAtAnySize)
{
    const cv::Scalar colours[] = {{0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {0, 0, 255},
                                  {0, 255, 0},   {255, 0, 0},     {0, 255, 255},   {255, 0, 255},
                                  {255, 255, 0}, {40, 90, 200}};
    TempDir dir;
    for (const cv::Size size : {cv::Size(641, 481), cv::Size(33, 17), cv::Size(7, 5)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::string path = dir.file("colours.avi");
        VideoWriter writer(path, size, {25, 1});
        for (const cv::Scalar& colour : colours)
            writer.write(cv::Mat(size, CV_8UC3, colour));
        writer.finish();

        VideoReader reader(path);
        cv::Mat bgr(size, CV_8UC3);
        cv::Mat grey;
        for (const cv::Scalar& colour : colours) {
            const auto frame = reader.read();
            ASSERT_TRUE(frame);
            SCOPED_TRACE(describe(*frame));
            frame->toBgr(bgr);
            EXPECT_LE(cv::norm(bgr, cv::Mat(size, CV_8UC3, colour), cv::NORM_INF), 3);
            cv::cvtColor(cv::Mat(size, CV_8UC3, colour), grey, cv::COLOR_BGR2GRAY);
            EXPECT_LE(cv::norm(frame->grey(), grey, cv::NORM_INF), 2);
        }
        EXPECT_FALSE(reader.read());
    }
}
