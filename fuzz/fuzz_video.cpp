// fuzz_video: container bytes (AVI, MP4, Matroska or anything FFmpeg probes)
// through the tool's video reader: every frame decoded, its grey view read and
// converted to BGR. A damaged input may only end in a VideoError; nothing may
// crash, leak or trip a sanitizer. The reader opens videos by name, so the
// bytes are handed to it as an in-memory file.
// The reader holds frames to kMaxPixels, as zamcv holds them to --max-pixels
// (a stream that declares larger ones is refused, and FFmpeg refuses a larger
// frame before it allocates one), and at most kMaxFrames frames are read, so
// that every run takes well under a second and memory stays bounded.
#include <VideoReader.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::int64_t kMaxPixels = 256 * 256;
const int kMaxFrames = 32;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// An anonymous file holding `size` bytes, closed with the object.
class MemoryFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : m_fd(memfd_create("fuzz_video", 0))
    {
        check(m_fd >= 0);
        for (size_t written = 0; written < size;) {
            const ssize_t n = ::write(m_fd, data + written, size - written);
            check(n > 0);
            written += static_cast<size_t>(n);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(m_fd); }

    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

bool smallEnough(int width, int height)
{
    return width > 0 && height > 0 && static_cast<std::int64_t>(width) * height <= kMaxPixels;
}

// Reads up to kMaxFrames frames, checking that each grey view is one byte a
// pixel of the frame's size and converting it to BGR.
void readFrames(zamcv::video::VideoReader& reader)
{
    std::int64_t expected = 0;
    for (int n = 0; n < kMaxFrames; ++n) {
        const auto frame = reader.read();
        if (!frame)
            return;
        const cv::Mat& grey = frame->grey();
        check(grey.type() == CV_8UC1 && frame->index() == expected++);
        if (!smallEnough(grey.cols, grey.rows))
            return;
        check(cv::sum(grey)[0] >= 0);  // every pixel of the view is read
        cv::Mat bgr(grey.size(), CV_8UC3);
        frame->toBgr(bgr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cv::setNumThreads(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    try {
        zamcv::video::VideoReader reader(file.path(), kMaxPixels);
        if (smallEnough(reader.info().width, reader.info().height))
            readFrames(reader);
    } catch (const zamcv::video::VideoError& error) {
        check(!std::string(error.what()).empty());
    }
    return 0;
}
