// No failed write passes as success, and damaged or missing input fails with
// a VideoError naming the file, never a crash.
#include "VideoFixtures.h"

#include <VideoReader.h>
#include <VideoWriter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <memory>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

namespace fs = std::filesystem;
using namespace zamcv::video;
using namespace zamcv::video::testing;

namespace {

const cv::Size kSize(320, 240);
const char* const kExtensions[] = {".avi", ".mp4", ".mkv", ".mov", ".webm"};

// What writing a video ended with: "" when finish() returned, else the error.
std::string writeOutcome(const std::string& path, int frames)
{
    try {
        writeVideo(path, frames, kSize, {25, 1});
        return "";
    } catch (const VideoError& error) {
        return error.what();
    }
}

#ifndef _WIN32
// How many frames the video at `path` reads back with.
int framesIn(const std::string& path)
{
    VideoReader reader(path);
    int frames = 0;
    while (reader.read())
        ++frames;
    return frames;
}

// Runs `body` in a forked child and returns what it wrote to the pipe it is given.
std::string inChild(const std::function<std::string()>& body)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::string said = body();
        const ssize_t written = ::write(ends[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended with status " + std::to_string(status);
    return said;
}
#endif

}  // namespace

TEST(VideoWriter, FileSizeLimitFailsWithTheReasonNamed)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit";
#else
    TempDir dir;
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        const std::string full = dir.file(std::string("full") + extension);
        const int frames = 20;
        ASSERT_EQ(writeOutcome(full, frames), "");
        const auto size = static_cast<rlim_t>(fs::file_size(full));
        // Just short of the whole file, the failure comes only at the trailer.
        for (const rlim_t limit : {size - 1, size / 2, rlim_t{100}}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size));
            const std::string path = dir.file("limited" + std::to_string(limit) + extension);
            const std::string outcome = inChild([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit fileSize{limit, limit};
                setrlimit(RLIMIT_FSIZE, &fileSize);
                return writeOutcome(path, frames);
            });
            if (outcome.empty()) {
                // The encoder's threads may pack this run a little tighter than the
                // first: a success is right only when the whole video fits.
                EXPECT_LE(fs::file_size(path), limit);
                EXPECT_EQ(framesIn(path), frames);
                continue;
            }
            EXPECT_EQ(outcome.rfind(path + ": cannot be written: ", 0), 0u) << outcome;
            EXPECT_NE(outcome.find("File too large"), std::string::npos) << outcome;
        }
    }
#endif
}

TEST(VideoWriter, FullFilesystemFailsWithTheReasonNamed)
{
#ifndef __linux__
    GTEST_SKIP() << "mounts a tmpfs, which only Linux has";
#else
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    const fs::path mountPoint = dir.path() / "small";
    fs::create_directory(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=32k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounted however the test ends, before its folder is removed.
    const std::unique_ptr<const char, void (*)(const char*)> mounted(mountPoint.c_str(),
                                                                      [](const char* at) { umount(at); });
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        // The same video written elsewhere, to show that it cannot fit.
        const int frames = 120;
        const std::string elsewhere = dir.file(std::string("fits") + extension);
        ASSERT_EQ(writeOutcome(elsewhere, frames), "");
        ASSERT_GT(fs::file_size(elsewhere), 32u * 1024);
        const std::string path = (mountPoint / (std::string("out") + extension)).string();
        const std::string outcome = writeOutcome(path, frames);
        EXPECT_EQ(outcome.rfind(path + ": cannot be written: ", 0), 0u) << outcome;
        EXPECT_NE(outcome.find("No space left on device"), std::string::npos) << outcome;
        fs::remove(path);
    }
#endif
}

TEST(VideoWriter, UnwritableOutputsFailNamingTheOutput)
{
    TempDir dir;
    const struct
    {
        std::string path;
        const char* problem;
    } cases[] = {
        {dir.file("no-such-folder/out.avi"), "cannot be written: No such file or directory"},
        {dir.file("out.ogv"),
         "is not a video type that can be written (.avi, .mp4, .mkv, .mov or .webm)"},
        {dir.file("out"), "is not a video type that can be written (.avi, .mp4, .mkv, .mov or .webm)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeOutcome(c.path, 1), c.path + ": " + c.problem);
    EXPECT_EQ(writeOutcome(dir.file("upper.AVI"), 1), "");
    EXPECT_EQ(writeOutcome(dir.file("upper.MkV"), 1), "");
}

TEST(VideoReader, DamagedOrMissingInputFailsCleanly)
{
    TempDir dir;
    std::string whole[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir.file(std::string("whole") + kExtensions[i]);
        writeVideo(path, 10, kSize, {25, 1});
        std::ifstream in(path, std::ios::binary);
        whole[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    // The damaged files: cut short, or with their middle overwritten.
    const auto cut = [](const std::string& bytes, size_t length) { return bytes.substr(0, length); };
    const auto scrambled = [](std::string bytes) {
        for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; i += 7)
            bytes[i] = static_cast<char>(bytes[i] * 31 + 7);
        return bytes;
    };
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.avi", ""},
        {"text.avi", "not a video\n"},
        {"header-only.avi", cut(whole[0], 300)},
        {"half.avi", cut(whole[0], whole[0].size() / 2)},
        {"all-but-index.avi", cut(whole[0], whole[0].size() - 100)},
        {"scrambled.avi", scrambled(whole[0])},
        {"half.mp4", cut(whole[1], whole[1].size() / 2)},
        {"no-moov-end.mp4", cut(whole[1], whole[1].size() - 50)},
        {"scrambled.mp4", scrambled(whole[1])},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        try {
            VideoReader reader(path);
            int read = 0;
            cv::Mat bgr;
            while (const auto frame = reader.read()) {
                bgr.create(frame->grey().size(), CV_8UC3);
                frame->toBgr(bgr);
                ++read;
            }
            EXPECT_LE(read, 10);
        } catch (const VideoError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
            EXPECT_EQ(error.name(), path);
        }
    }
    const std::string missing = dir.file("missing.avi");
    EXPECT_THROW(
        try { VideoReader reader(missing); } catch (const VideoError& error) {
            EXPECT_EQ(std::string(error.what()), missing + ": cannot be opened: No such file or directory");
            throw;
        },
        VideoError);
}
