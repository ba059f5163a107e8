// ImageFiles: a list of image files read one after the other, with a check of
// every frame, on a few threads, before the run.
#include "input/ImageFiles.h"

#include "codecs/ImageCodecs.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"
#include "input/FrameRange.h"
#include "input/PixelLimit.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// What reading one frame gave: its size, or the failure that stopped it,
// rethrown on the calling thread.
struct FrameCheck
{
    cv::Size size;
    std::exception_ptr failure;
};

// Reads every file, on a few threads, so that a sequence is checked before the
// run; a stop request ends the reading early.
std::vector<FrameCheck> checkEach(const std::vector<fs::path>& paths, const StopToken& stop)
{
    std::vector<FrameCheck> checks(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size() && !stop.asked(); i = next++) {
            try {
                checks[i].size = decodeImage(paths[i]).size();
            } catch (...) {
                checks[i].failure = std::current_exception();
            }
        }
    };
    // The codecs are loaded, and set up, on this thread before the helpers share them.
    imageCodecs();
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), paths.size());
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads may be started: fewer helpers, or none, do the work.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    stop.throwIfAsked();
    return checks;
}

class ImageFiles : public FrameSource
{
public:
    ImageFiles(std::vector<fs::path> paths, std::string name, std::optional<std::int64_t> start,
               StopToken stop)
        : m_stop(std::move(stop))
    {
        m_info.name = std::move(name);
        m_info.frames = static_cast<int>(paths.size());
        m_info.files = std::move(paths);
        if (start) {
            const std::int64_t first = firstFrameFrom(*start, m_info.frameRate);
            if (first >= m_info.frames)
                throw startsAfterEnd(m_info, *start);
            m_first = static_cast<std::size_t>(first);
            m_next = m_first;
            m_info.frames -= static_cast<int>(first);
        }
    }

    const InputInfo& info() const override { return m_info; }

    void checkFrames() override
    {
        const std::vector<fs::path> paths(m_info.files.begin() + static_cast<long>(m_first),
                                          m_info.files.end());
        const std::vector<FrameCheck> checks = checkEach(paths, m_stop);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (checks[i].failure)
                std::rethrow_exception(checks[i].failure);
            if (checks[i].size != checks[0].size)
                throw UserError(textOf(paths[i]), "frame size " + sizeText(checks[i].size) +
                                                      " differs from the first frame's " +
                                                      sizeText(checks[0].size));
        }
        m_info.size = checks[0].size;
    }

protected:
    std::optional<Frame> readFrame() override
    {
        if (m_next == m_info.files.size())
            return std::nullopt;
        Frame frame = readImage(m_info.files[m_next]);
        frame.time = {static_cast<std::int64_t>(m_next++), m_info.timeBase};
        return frame;
    }
    std::string lastFrameName() const override { return textOf(m_info.files[m_next - 1]); }

private:
    InputInfo m_info;  // its files are the frames, in order
    StopToken m_stop;
    std::size_t m_first = 0;  // the first frame read
    std::size_t m_next = 0;
};

}  // namespace

std::unique_ptr<FrameSource> openImageFiles(std::vector<std::filesystem::path> paths,
                                            std::string name, std::optional<std::int64_t> start,
                                            const StopToken& stop)
{
    return std::make_unique<ImageFiles>(std::move(paths), std::move(name), start, stop);
}

}  // namespace zamcv
