// Frames: image lists, folders and videos as sequences of ZamLib frames.
#include "Frames.h"

#include "InputError.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

std::string sizeText(cv::Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Decodes one file per call, so a long list never has all its images in memory. The constructor
// opens nothing; a damaged image shows up when its turn comes.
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

protected:
    std::optional<Frame> readFrame() override
    {
        if (m_next == m_paths.size())
            return std::nullopt;
        // The index moves on before decoding, so afterwards m_next - 1 is the file just read.
        return readImage(m_paths[m_next++].string());
    }
    // Needs an earlier readFrame call: with m_next still 0 the index would wrap around.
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
        // Only file readers, and an absolute path: no backend may take the
        // name for a camera, a URL or a pipeline.
        const std::string file = fs::absolute(path).string();
        // The first backend that opens the file wins and ends the constructor. The throw below is
        // reached only when both have refused it.
        for (const int backend : {cv::CAP_FFMPEG, cv::CAP_OPENCV_MJPEG})
            if (m_capture.open(file, backend))
                return;
        throw InputError(path.string(), "cannot be opened as a video");
    }

    int expectedFrames() const override
    {
        // A container may report no count or a negative one; both become 0, which callers take as
        // unknown.
        return std::max(0, static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_COUNT)));
    }
    double framesPerSecond() const override
    {
        const double fps = m_capture.get(cv::CAP_PROP_FPS);
        // Falls back to the base class rate of 25 when the container gives none, so an output
        // video still gets a usable rate.
        return fps > 0 ? fps : FrameSource::framesPerSecond();
    }
    std::string description() const override { return m_path.string(); }
    std::vector<fs::path> files() const override { return {m_path}; }

protected:
    std::optional<Frame> readFrame() override
    {
        // A failed read looks the same at the end of the video and at a broken frame. Before the
        // first frame it is an error; after that it ends the sequence.
        if (!m_capture.read(m_pixels)) {
            if (m_frames == 0)
                throw InputError(m_path.string(), "the video has no frames");
            return std::nullopt;
        }
        ++m_frames;
        // m_pixels is reused by the next read. That is harmless to frames already handed out,
        // because toFrame copies the pixels.
        return toFrame(m_pixels);
    }
    std::string lastFrameName() const override
    {
        // m_frames was already raised for the frame just read, so the first one is reported as
        // frame 0.
        return m_path.string() + " frame " + std::to_string(m_frames - 1);
    }

private:
    fs::path m_path;
    mutable cv::VideoCapture m_capture;
    cv::Mat m_pixels;
    int m_frames = 0;
};

fs::path existingPath(const std::string& input)
{
    // With an error code the test does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code error;
    if (!fs::exists(input, error))
        throw InputError(input, "no such file or folder");
    return input;
}

// The reader test looks at the file's leading bytes, not its extension, so a misnamed image is
// still found and a text file called .png is not.
bool isImageFile(const fs::path& path)
{
    return fs::is_regular_file(path) && cv::haveImageReader(path.string());
}

// The image files directly inside a folder, in name order.
std::vector<fs::path> framesInFolder(const fs::path& folder)
{
    std::vector<fs::path> frames;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (isImageFile(entry.path()))
            frames.push_back(entry.path());
    // A folder that cannot be opened yields an empty loop, so this test must come before the one
    // for no frames, or the message would be wrong.
    if (error)
        throw InputError(folder.string(), "cannot be listed: " + error.message());
    if (frames.empty())
        throw InputError(folder.string(), "holds no image frames");
    // Directory order is unspecified. The sort compares text, not numbers: frame_10.png comes
    // before frame_2.png, while frame_02.png comes before frame_10.png.
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Expects a path known to exist. Anything that is neither a folder nor an image is tried as a
// video, whose constructor rejects what it cannot open.
std::unique_ptr<FrameSource> openOne(const fs::path& path)
{
    if (fs::is_directory(path))
        return std::make_unique<ImageFiles>(framesInFolder(path), path.string());
    if (isImageFile(path))
        throw InputError(path.string(),
                         "one image is not a sequence; give two or more images, a folder or a video");
    return std::make_unique<VideoFile>(path);
}

// Checks each input before any is decoded, so a wrong name at the end fails at once. The given
// order is kept, and a file named twice is read twice. Needs at least one input, as the
// description uses the first.
std::unique_ptr<FrameSource> openList(const std::vector<std::string>& inputs)
{
    std::vector<fs::path> paths;
    for (const std::string& input : inputs) {
        const fs::path path = existingPath(input);
        if (!isImageFile(path))
            throw InputError(input, "is not an image file (a list of frames takes images only)");
        paths.push_back(path);
    }
    return std::make_unique<ImageFiles>(
        std::move(paths), std::to_string(inputs.size()) + " images from " + inputs.front());
}

}  // namespace

// Expects 8-bit pixels. The Mats are headers over the ZamLib images' memory, and the copies and
// conversions fill it in place because size and type already match.
Frame toFrame(const cv::Mat& pixels)
{
    CZamImg8u grey(pixels.cols, pixels.rows, 1);
    cv::Mat greyPixels = cv::cvarrToMat(grey.writableIplImage());
    if (pixels.channels() == 1) {
        pixels.copyTo(greyPixels);
        return {grey, grey};
    }
    CZamImg8u picture(pixels.cols, pixels.rows, 3);
    cv::Mat colour = cv::cvarrToMat(picture.writableIplImage());
    // The alpha channel is dropped, so picture has 3 channels for any colour input.
    if (pixels.channels() == 4)
        cv::cvtColor(pixels, colour, cv::COLOR_BGRA2BGR);
    else
        pixels.copyTo(colour);
    // Made from the BGR picture, so input with and without alpha takes the same path to grey.
    cv::cvtColor(colour, greyPixels, cv::COLOR_BGR2GRAY);
    return {grey, picture};
}

Frame readImage(const std::string& path)
{
    // Called for its exception only: imread returns an empty image both for a missing file and for
    // an undecodable one, and this keeps the messages apart.
    existingPath(path);
    // Grey files stay one channel; colour ones come as BGR, made 8-bit.
    const cv::Mat pixels = cv::imread(path, cv::IMREAD_ANYCOLOR);
    if (pixels.empty())
        throw InputError(path, "cannot be read as an image");
    return toFrame(pixels);
}

// Derived classes supply readFrame; the size rule is kept here for all of them. The first frame
// sets the size: after a 640x480 frame, a 320x240 one throws with both sizes in the message.
std::optional<Frame> FrameSource::next()
{
    std::optional<Frame> frame = readFrame();
    if (!frame)
        return frame;
    const cv::Size size(frame->grey.roiWidth(), frame->grey.roiHeight());
    if (!m_size)
        m_size = size;
    else if (size != *m_size)
        throw InputError(lastFrameName(), "frame size " + sizeText(size) +
                                              " differs from the first frame's " + sizeText(*m_size));
    return frame;
}

std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs)
{
    // A single input may be a folder or a video; with several, each must be an image.
    if (inputs.size() == 1)
        return openOne(existingPath(inputs.front()));
    return openList(inputs);
}

}  // namespace zamcv
