// Output: annotated frames as an image file, a folder of images or a video.
#include "Output.h"

#include "InputError.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// Returns a header without copying pixels, so the image must outlive the Mat.
cv::Mat pixelsOf(const CZamImg8u& image)
{
    return cv::cvarrToMat(image.iplImage());
}

// A video writer and the codec it writes with.
struct VideoFormat
{
    int backend;
    int fourcc;
};

// Refuses to write over a file that is read as input.
void checkNotInput(const fs::path& path, const Paths& inputs)
{
    // Compares the files themselves, not their names, so another spelling or a link to an input is
    // caught too. When the output does not exist yet the comparison reports an error and false,
    // which lets a new file pass.
    std::error_code error;
    for (const fs::path& input : inputs)
        if (fs::equivalent(path, input, error))
            throw InputError(path.string(), "is an input file; choose another output");
}

// The files an output has created, removed again unless it finished.
class CreatedFiles
{
public:
    CreatedFiles() = default;
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;
    // Runs during exception unwinding as well, so failures to remove are ignored instead of
    // thrown. remove takes a folder only when it is empty, so one that holds other files stays.
    ~CreatedFiles()
    {
        if (m_kept)
            return;
        std::error_code error;
        // Newest first, so that a created folder is empty when its turn comes.
        for (auto path = m_paths.rbegin(); path != m_paths.rend(); ++path)
            fs::remove(*path, error);
    }

    void add(const fs::path& path) { m_paths.push_back(path); }
    void keep() { m_kept = true; }

private:
    Paths m_paths;
    bool m_kept = false;
};

void writeImageFile(const fs::path& path, const CZamImg8u& image, CreatedFiles& created)
{
    // Registered before writing, so that a half-written file is removed too when the write fails.
    created.add(path);
    bool written = false;
    try {
        written = cv::imwrite(path.string(), pixelsOf(image));
    } catch (const cv::Exception&) {
    }
    // imwrite may fail by returning false or by throwing; both end here as the same error.
    if (!written)
        throw InputError(path.string(), "cannot be written");
}

// The last frame, written when the sequence is complete.
class LastFrameImage : public FrameOutput
{
public:
    explicit LastFrameImage(fs::path path) : m_path(std::move(path)) {}

    // Replaces the frame held before, so only the newest is kept and nothing reaches the disk
    // until finish.
    void add(const CZamImg8u& frame) override { m_last.emplace(frame); }
    void finish() override
    {
        // With no frames added there is nothing to write, and no file is created.
        if (!m_last)
            return;
        writeImageFile(m_path, *m_last, m_created);
        m_created.keep();
    }

private:
    fs::path m_path;
    std::optional<CZamImg8u> m_last;
    CreatedFiles m_created;
};

class ImageFolder : public FrameOutput
{
public:
    ImageFolder(fs::path folder, Paths inputs) : m_folder(std::move(folder)), m_inputs(std::move(inputs))
    {
        std::error_code error;
        // True only when the folder is new, so a folder that was already there is not registered
        // and survives a failed run. Parent folders are not created.
        if (fs::create_directory(m_folder, error))
            m_created.add(m_folder);
        else if (!fs::is_directory(m_folder))
            throw InputError(m_folder.string(), "cannot be created as a folder");
    }

    void add(const CZamImg8u& frame) override
    {
        std::array<char, 32> name;
        // Numbers start at 0, giving frame_0000.png. From 10000 on the name simply grows a digit,
        // and even the largest int fits in the 32 characters.
        std::snprintf(name.data(), name.size(), "frame_%04d.png", m_frames++);
        const fs::path path = m_folder / name.data();
        // Checked for each frame, because the inputs may lie in this very folder under the same
        // numbered names, which the check of the folder path cannot see.
        checkNotInput(path, m_inputs);
        writeImageFile(path, frame, m_created);
    }
    // Until this call the frames are provisional: destroying the object earlier removes those
    // written so far.
    void finish() override { m_created.keep(); }

private:
    fs::path m_folder;
    Paths m_inputs;
    int m_frames = 0;
    CreatedFiles m_created;
};

class VideoOutput : public FrameOutput
{
public:
    VideoOutput(fs::path path, VideoFormat format, double framesPerSecond)
        : m_path(std::move(path)), m_format(format), m_fps(framesPerSecond)
    {
    }

    void add(const CZamImg8u& frame) override
    {
        const cv::Mat pixels = pixelsOf(frame);
        // Opened at the first frame, since the writer needs the frame size. Without any frame no
        // file is made.
        if (!m_writer.isOpened()) {
            // Comes before open, which may leave a file behind even when it fails.
            m_created.add(m_path);
            // An absolute path, so that the writer cannot take the name for a URL.
            if (!m_writer.open(fs::absolute(m_path).string(), m_format.backend, m_format.fourcc,
                               m_fps, pixels.size()))
                throw InputError(m_path.string(), "cannot be written as a video");
        }
        m_writer.write(pixels);
    }
    void finish() override
    {
        // Releasing completes the file, so it must happen before the file is marked as kept.
        m_writer.release();
        m_created.keep();
    }

private:
    fs::path m_path;
    VideoFormat m_format;
    double m_fps;
    CreatedFiles m_created;
    // Declared last: released before an unfinished file is removed.
    cv::VideoWriter m_writer;
};

// Lets .AVI and .avi choose the same format. The unsigned char parameter matters because tolower
// is undefined for negative values, which a plain char can hold.
std::string lowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// An empty result means that the path is not a video output, and the caller goes on to the folder
// and image cases.
std::optional<VideoFormat> videoFormat(const std::string& extension)
{
    if (extension == ".avi")
        return VideoFormat{cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G')};
    if (extension == ".mp4")
        return VideoFormat{cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v')};
    return std::nullopt;
}

// The writer is found by extension, so this works before the file exists.
void checkImageType(const fs::path& path)
{
    if (!cv::haveImageWriter(path.string()))
        throw InputError(path.string(), "is not an image type that can be written (try .png)");
}

}  // namespace

// The order of tests decides the kind of output: video extension, then folder, then image. Apart
// from a new folder, nothing is created on disk until frames arrive.
std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             double framesPerSecond)
{
    const fs::path out(path);
    checkNotInput(out, inputs);
    const std::string extension = lowerExtension(out);
    if (const std::optional<VideoFormat> format = videoFormat(extension)) {
        // An OpenCV built without FFmpeg (as on Windows) writes only .avi.
        if (!cv::videoio_registry::hasBackend(static_cast<cv::VideoCaptureAPIs>(format->backend)))
            throw InputError(path, "cannot be written: this OpenCV has no FFmpeg for " +
                                       extension + " (write .avi instead)");
        return std::make_unique<VideoOutput>(out, *format, framesPerSecond);
    }
    // A name without extension means a folder, to be created if needed. A name with a dot, such as
    // run.2, is taken as a folder only if it already exists; otherwise it must pass as an image
    // type.
    if (extension.empty() || fs::is_directory(out))
        return std::make_unique<ImageFolder>(out, inputs);
    checkImageType(out);
    return std::make_unique<LastFrameImage>(out);
}

void writeImage(const std::string& path, const CZamImg8u& image, const Paths& inputs)
{
    const fs::path out(path);
    checkNotInput(out, inputs);
    checkImageType(out);
    // Dropped without keep when the write throws, which removes the partial file.
    CreatedFiles created;
    writeImageFile(out, image, created);
    created.keep();
}

}  // namespace zamcv
