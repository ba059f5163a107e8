// Frames: image lists, folders, patterns and videos as sequences of ZamLib
// frames.
#include "input/Frames.h"

#include "cli/UserError.h"
#include "cli/Signals.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <new>
#include <thread>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

std::string sizeText(cv::Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The status of an input path; throws UserError when it is missing or
// cannot be examined (a symbolic-link loop, a folder without permission).
fs::file_status statusOf(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before `error`, which may be set for a missing path as well; the other order would
    // give the vaguer message.
    if (status.type() == fs::file_type::not_found)
        throw UserError(path.string(), "no such file or folder");
    if (error)
        throw UserError(path.string(), "cannot be read: " + error.message());
    return status;
}

// A regular file; a FIFO or device would block the reader or never end.
void checkRegularFile(const fs::path& path)
{
    if (!fs::is_regular_file(statusOf(path)))
        throw UserError(path.string(), "is not a regular file");
}

// An image file's pixels as decoded; throws UserError when it is missing, not
// a regular file, unreadable or too large.
cv::Mat decodeImage(const std::string& path)
{
    // Comes before imread, which would open whatever the path names and reports a missing file
    // only as an empty matrix, without a reason.
    checkRegularFile(path);
    cv::Mat pixels;
    try {
        // Grey files stay one channel; colour ones come as BGR, made 8-bit.
        pixels = cv::imread(path, cv::IMREAD_ANYCOLOR);
    } catch (const cv::Exception& error) {
        // OpenCV refuses, for one, images larger than its pixel limit.
        throw UserError(path, "cannot be read as an image (OpenCV: " + error.err + ")");
    } catch (const std::bad_alloc&) {
        throw UserError(path, "is too large to read");
    }
    if (pixels.empty())
        throw UserError(path, "cannot be read as an image");
    return pixels;
}

bool isImageFile(const fs::path& path)
{
    std::error_code error;
    // The type is tested first, so OpenCV never opens a FIFO or device to look at its first bytes.
    // A path that cannot be examined counts as no image and raises no error.
    return fs::is_regular_file(path, error) && cv::haveImageReader(path.string());
}

// Compares names with runs of digits taken as numbers, so f2 comes before f10.
bool naturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (!digitA || !digitB) {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i, ++j;
            continue;
        }
        // A run of digits that reaches the end of the name gives npos here; substr then takes the
        // rest, and the min further down turns npos back into the name's size.
        const std::size_t endA = a.find_first_not_of("0123456789", i);
        const std::size_t endB = b.find_first_not_of("0123456789", j);
        std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
        // Strips leading zeros but keeps the last digit: "007" becomes "7", and "000", where no
        // other digit is found, becomes "0" and not an empty string.
        numberA.erase(0, std::min(numberA.find_first_not_of('0'), numberA.size() - 1));
        numberB.erase(0, std::min(numberB.find_first_not_of('0'), numberB.size() - 1));
        // Without leading zeros the longer number is the larger, and numbers of equal length
        // compare as text. Nothing is converted to an integer, so long digit runs such as time
        // stamps cannot overflow.
        if (numberA.size() != numberB.size())
            return numberA.size() < numberB.size();
        if (numberA != numberB)
            return numberA < numberB;
        i = std::min(endA, a.size());
        j = std::min(endB, b.size());
    }
    // At least one name is used up here, so the one with text left comes later: "f" sorts before
    // "f2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Names such as "f01" and "f1" tie as numbers. Plain text order puts "f01" first, so different
    // names never compare as equal and the sorted order does not depend on how the folder was
    // listed.
    return a < b;  // equal but for leading zeros
}

// What reading one frame gave: its size, or why it cannot be read.
struct FrameCheck
{
    cv::Size size;
    std::string error;
};

// Reads every file, on a few threads, so that a sequence is checked before the
// run; a stop request ends the reading early.
std::vector<FrameCheck> checkEach(const std::vector<fs::path>& paths)
{
    // Sized in advance so that each thread writes only the elements whose index it drew from
    // `next`; the vector never grows and needs no lock.
    std::vector<FrameCheck> checks(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size() && !stopSignal(); i = next++) {
            // An exception that left a helper thread would end the program, so the message is
            // stored with its file and thrown later by checkFrames on the calling thread.
            try {
                checks[i].size = decodeImage(paths[i].string()).size();
            } catch (const UserError& error) {
                checks[i].error = error.what();
            }
        }
    };
    // hardware_concurrency may return 0, hence the max. The calling thread is one of the number:
    // with 8 cores and 3 files, two helpers are started and this thread does the rest of the work.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), paths.size());
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    // The helpers use `checks`, `next` and `paths` by reference, so they must all have finished
    // before this function returns.
    for (std::thread& helper : helpers)
        helper.join();
    // After a stop request some files were never read, and their entries look like an empty size
    // without an error, so the request is dealt with before the entries are used.
    stopIfAsked();
    return checks;
}

class ImageFiles : public FrameSource
{
public:
    ImageFiles(std::vector<fs::path> paths, std::string description)
        : m_paths(std::move(paths)), m_description(std::move(description))
    {
    }

    int expectedFrames() const override { return static_cast<int>(m_paths.size()); }
    std::string description() const override { return m_description; }
    std::vector<fs::path> files() const override { return m_paths; }

    void checkFrames() override
    {
        // Reads all files before judging any, then goes through them in sequence order, so the
        // error names the earliest bad frame and not the one a thread happened to reach first.
        const std::vector<FrameCheck> checks = checkEach(m_paths);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (!checks[i].error.empty())
                throw UserError(checks[i].error);
            // checks[0] holds a real size by now, since an unreadable first file has thrown in the
            // loop's first pass.
            if (checks[i].size != checks[0].size)
                throw UserError(m_paths[i].string(), "frame size " + sizeText(checks[i].size) +
                                                          " differs from the first frame's " +
                                                          sizeText(checks[0].size));
        }
    }

protected:
    std::optional<Frame> readFrame() override
    {
        if (m_next == m_paths.size())
            return std::nullopt;
        // The file is decoded again even after checkFrames, which keeps only sizes, so one frame
        // at a time is in memory here. m_next moves on before the read, and lastFrameName relies
        // on that.
        return readImage(m_paths[m_next++].string());
    }
    std::string lastFrameName() const override { return m_paths[m_next - 1].string(); }

private:
    std::vector<fs::path> m_paths;
    std::string m_description;
    std::size_t m_next = 0;
};

class VideoFile : public FrameSource
{
public:
    explicit VideoFile(const fs::path& path) : m_path(path)
    {
        checkRegularFile(path);
        // Only file readers, and an absolute path: no backend may take the
        // name for a camera, a URL or a pipeline.
        const std::string file = fs::absolute(path).string();
        // The backends are tried in this order and the first that opens the file is kept.
        for (const int backend : {cv::CAP_FFMPEG, cv::CAP_OPENCV_MJPEG})
            if (m_capture.open(file, backend)) {
                // A negative count from the backend becomes 0, which stands for no declared count;
                // shortfall then has nothing to compare and stays empty.
                m_declared = std::max(0, static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_COUNT)));
                return;
            }
        throw UserError(path.string(), "cannot be opened as a video");
    }

    int expectedFrames() const override { return m_declared; }
    double framesPerSecond() const override
    {
        // A backend that does not know the rate gives 0, and the base class's rate is used
        // instead.
        const double fps = m_capture.get(cv::CAP_PROP_FPS);
        return fps > 0 ? fps : FrameSource::framesPerSecond();
    }
    std::string description() const override { return m_path.string(); }
    std::vector<fs::path> files() const override { return {m_path}; }
    std::string shortfall() const override
    {
        if (m_frames >= m_declared)
            return {};
        return m_path.string() + ": the video ends after " + std::to_string(m_frames) + " of the " +
               std::to_string(m_declared) + " frames it declares; the rest cannot be decoded";
    }

protected:
    std::optional<Frame> readFrame() override
    {
        // read returns false both at the end and for a frame that cannot be decoded. Before the
        // first frame that is an error; later it just ends the input, and shortfall tells whether
        // declared frames are missing.
        if (!m_capture.read(m_pixels)) {
            if (m_frames == 0)
                throw UserError(m_path.string(), "the video has no frames that can be decoded");
            return std::nullopt;
        }
        ++m_frames;
        // toFrame copies the pixels into images of its own, so m_pixels can be reused by the next
        // read.
        return toFrame(m_pixels);
    }
    std::string lastFrameName() const override
    {
        return m_path.string() + " frame " + std::to_string(m_frames - 1);
    }

private:
    fs::path m_path;
    mutable cv::VideoCapture m_capture;
    cv::Mat m_pixels;
    int m_declared = 0;
    int m_frames = 0;
};

// The image files directly inside a folder, in natural order.
std::vector<fs::path> framesInFolder(const fs::path& folder)
{
    std::vector<fs::path> frames;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (isImageFile(entry->path()))
            frames.push_back(entry->path());
    // A listing that fails part of the way throws instead of passing on the frames found so far,
    // which would be a sequence with frames silently left out.
    if (error)
        throw UserError(folder.string(), "cannot be listed: " + error.message());
    if (frames.empty())
        throw UserError(folder.string(), "holds no image frames");
    // The directory iterator promises no order, so the sort alone decides the frame order. File
    // names are enough, as all the files share one folder.
    std::sort(frames.begin(), frames.end(), [](const fs::path& a, const fs::path& b) {
        return naturalLess(a.filename().string(), b.filename().string());
    });
    return frames;
}

// The files of a frame pattern, as OpenCV's image-sequence reader finds them:
// numbered on from 0, or from 1 when there is no frame 0, while files exist.
std::vector<fs::path> framesOfPattern(const std::string& pattern)
{
    cv::VideoCapture sequence;
    // An exception from the reader is dropped on purpose: the sequence is then not open, and the
    // test below gives the user one message for both cases.
    try {
        sequence.open(pattern, cv::CAP_IMAGES);
    } catch (const cv::Exception&) {
    }
    if (!sequence.isOpened())
        throw UserError(pattern, "no such file, and no frames match it as a pattern "
                                  "(one %d, %04d or %u in the name)");
    // The reader accepted the pattern, so it holds one integer conversion only.
    const int count = static_cast<int>(sequence.get(cv::CAP_PROP_FRAME_COUNT));
    std::error_code error;
    const int first = fs::exists(cv::format(pattern.c_str(), 0), error) ? 0 : 1;
    std::vector<fs::path> frames;
    for (int i = 0; i < count; ++i)
        frames.emplace_back(cv::format(pattern.c_str(), first + i));
    return frames;
}

bool isPattern(const std::string& input)
{
    // An existing file or folder with a '%' in its name is opened as itself; the text counts as a
    // pattern only when nothing has that name.
    std::error_code error;
    return input.find('%') != std::string::npos &&
           fs::status(input, error).type() == fs::file_type::not_found;
}

std::unique_ptr<FrameSource> openOne(const std::string& input)
{
    // Patterns go first because statusOf throws for a name that does not exist.
    if (isPattern(input))
        return std::make_unique<ImageFiles>(framesOfPattern(input), input);
    const fs::path path(input);
    if (fs::is_directory(statusOf(path)))
        return std::make_unique<ImageFiles>(framesInFolder(path), input);
    // Tested before VideoFile is tried, so that a single picture gets this message instead of
    // being offered to the video backends.
    if (isImageFile(path))
        throw UserError(input, "one image is not a sequence; give two or more images, a folder, "
                                "a pattern or a video");
    return std::make_unique<VideoFile>(path);
}

std::unique_ptr<FrameSource> openList(const std::vector<std::string>& inputs)
{
    // The frames keep the order in which they were given, with no sorting and with repeated files
    // kept.
    std::vector<fs::path> paths;
    for (const std::string& input : inputs) {
        const fs::path path(input);
        checkRegularFile(path);
        if (!cv::haveImageReader(input))
            throw UserError(input, "is not an image file (a list of frames takes images only)");
        paths.push_back(path);
    }
    return std::make_unique<ImageFiles>(
        std::move(paths), std::to_string(inputs.size()) + " images from " + inputs.front());
}

}  // namespace

Frame toFrame(const cv::Mat& pixels)
{
    CZamImg8u grey(pixels.cols, pixels.rows, 1);
    // A header over the image's own memory. copyTo and cvtColor fill the image only while size and
    // type match; for another type they would allocate new memory and leave the image unfilled, so
    // `pixels` must be 8-bit.
    cv::Mat greyPixels = cv::cvarrToMat(grey.writableIplImage());
    if (pixels.channels() == 1) {
        pixels.copyTo(greyPixels);
        return {grey, grey};
    }
    CZamImg8u picture(pixels.cols, pixels.rows, 3);
    cv::Mat colour = cv::cvarrToMat(picture.writableIplImage());
    // The alpha channel is dropped, not blended. Whatever is not 1 or 4 channels is copied as it
    // is, so it must have 3.
    if (pixels.channels() == 4)
        cv::cvtColor(pixels, colour, cv::COLOR_BGRA2BGR);
    else
        pixels.copyTo(colour);
    cv::cvtColor(colour, greyPixels, cv::COLOR_BGR2GRAY);
    return {grey, picture};
}

Frame readImage(const std::string& path)
{
    return toFrame(decodeImage(path));
}

void checkRefinable(const CZamImg8u& image, const std::string& name)
{
    // OpenCV asks for 2 * 5 + 5 pixels a side around the 11 x 11 window.
    const int least = 15;
    if (image.roiWidth() < least || image.roiHeight() < least)
        throw UserError(name, "is " + std::to_string(image.roiWidth()) + "x" +
                                   std::to_string(image.roiHeight()) + "; --refine needs at least " +
                                   std::to_string(least) + "x" + std::to_string(least));
}

std::optional<Frame> FrameSource::next()
{
    std::optional<Frame> frame = readFrame();
    if (!frame)
        return frame;
    const cv::Size size(frame->grey.roiWidth(), frame->grey.roiHeight());
    // The first frame sets the size for the whole input. The check comes after readFrame, so
    // lastFrameName names the very frame that differs.
    if (!m_size)
        m_size = size;
    else if (size != *m_size)
        throw UserError(lastFrameName(), "frame size " + sizeText(size) +
                                              " differs from the first frame's " + sizeText(*m_size));
    return frame;
}

std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs)
{
    // A single input may be a pattern, folder or video, while several must all be images. openList
    // uses inputs.front(), so the caller must pass at least one input.
    if (inputs.size() == 1)
        return openOne(inputs.front());
    return openList(inputs);
}

}  // namespace zamcv
