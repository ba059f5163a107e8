// Output: the three kinds of frame output (the last frame as an image, a
// folder of every frame, a video) and the image file of corners and match.
#include "output/Output.h"

#include "cli/Console.h"
#include "cli/Platform.h"
#include "cli/UserError.h"
#include "detail/FileBytes.h"
#include "detail/Utf8Path.h"
#include "output/Staging.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

cv::Mat pixelsOf(const CZamImg8u& image)
{
    return cv::cvarrToMat(image.iplImage());
}

std::string lowerExtension(const fs::path& path)
{
    std::string extension = textOf(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isVideoName(const fs::path& path)
{
    const std::string extension = lowerExtension(path);
    return extension == ".avi" || extension == ".mp4";
}

// Whether `inner` is `folder` or lies anywhere below it.
bool isWithin(const fs::path& inner, const fs::path& folder)
{
    std::error_code folderError, innerError;
    const fs::path base = fs::weakly_canonical(folder, folderError);
    const fs::path path = fs::weakly_canonical(inner, innerError);
    if (folderError || innerError)
        return false;
    return std::mismatch(base.begin(), base.end(), path.begin(), path.end()).first == base.end();
}

void checkImageType(const fs::path& path)
{
    if (!cv::haveImageWriter(textOf(path)))
        throw UserError(textOf(path), "is not an image type that can be written (try .png)");
}

// An output image file: not an input, not a folder, of a type OpenCV writes.
void checkImageFile(const fs::path& path, const Paths& inputs)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        throw UserError(textOf(path), "is a folder; name an image file such as out.png");
    checkImageType(path);
    checkOutputFile(path, inputs);
}

// The path without a trailing separator, so that "out/" names the folder out.
fs::path outputPath(const std::string& path)
{
    fs::path out = pathOf(path);
    return out.has_filename() || !out.has_parent_path() ? out : out.parent_path();
}

fs::path checkedImagePath(const std::string& path, const Paths& inputs)
{
    const fs::path out = outputPath(path);
    checkImageFile(out, inputs);
    return out;
}

void writeImageFile(const fs::path& path, const CZamImg8u& image)
{
    std::vector<unsigned char> bytes;
    bool encoded = false;
    try {
        encoded = cv::imencode(lowerExtension(path), pixelsOf(image), bytes);
    } catch (const cv::Exception&) {
    }
    if (!encoded || !writeFileBytes(path, bytes))
        throw UserError(textOf(path), "cannot be written");
}

// The last frame, written when the sequence is complete.
class LastFrameImage : public FrameOutput
{
public:
    LastFrameImage(const std::string& path, const Paths& inputs) : m_output(path, inputs) {}

    void add(const CZamImg8u& frame) override { m_last.emplace(frame); }
    void finish() override
    {
        if (m_last)
            m_output.write(*m_last);
    }

private:
    ImageOutput m_output;
    std::optional<CZamImg8u> m_last;
};

// Whether `name` is one of our frame names, frame_0000.png on.
bool isFrameName(const std::string& name)
{
    const std::string prefix = "frame_", suffix = ".png";
    if (name.size() < prefix.size() + 4 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()),
                       name.end() - static_cast<long>(suffix.size()),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Every frame, as frame_0000.png ... A new folder is filled under a temporary
// name and renamed at the end; into an existing one the frames are moved at
// the end, each replacing the frame of that name from an earlier run.
class ImageFolder : public FrameOutput
{
public:
    ImageFolder(fs::path folder, bool exists)
        : m_folder(std::move(folder)),
          m_exists(exists),
          m_staging(exists ? m_folder : parentOf(m_folder), m_folder)
    {
    }

    // An existing folder's earlier frames must be replaceable.
    static void checkExisting(const fs::path& folder)
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            if (isFrameName(textOf(entry.path().filename())))
                checkOutputFile(entry.path(), {});
        if (error)
            throw UserError(textOf(folder), "cannot be listed: " + error.message());
    }

    void add(const CZamImg8u& frame) override
    {
        std::array<char, 32> name;
        std::snprintf(name.data(), name.size(), "frame_%04d.png", static_cast<int>(m_names.size()));
        m_names.emplace_back(name.data());
        writeImageFile(m_staging.folder() / m_names.back(), frame);
    }
    void finish() override
    {
        if (!m_exists) {
            m_staging.moveTo(m_folder);
            return;
        }
        for (const std::string& name : m_names)
            moveIntoPlace(m_staging.folder() / name, m_folder / name);
    }

private:
    fs::path m_folder;
    bool m_exists;
    Staging m_staging;
    std::vector<std::string> m_names;  // of the frames written so far
};

class VideoOutput : public FrameOutput
{
public:
    VideoOutput(fs::path path, double framesPerSecond)
        : m_path(std::move(path)),
          m_fps(framesPerSecond),
          m_staging(parentOf(m_path), m_path),
          m_staged(m_staging.folder() / ("video" + lowerExtension(m_path)))
    {
    }
    void add(const CZamImg8u& frame) override
    {
        const cv::Mat pixels = pixelsOf(frame);
        if (!m_writer.isOpened())
            open(pixels.size());
        m_writer.write(pixels);
    }
    void finish() override
    {
        m_writer.release();
        moveIntoPlace(m_staged, m_path);
    }

private:
    bool openWith(int backend, int fourcc, cv::Size size)
    {
        return m_writer.open(writerName(backend), backend, fourcc, m_fps, size);
    }

    // An absolute path, so that the writer cannot take the name for a URL:
    // UTF-8 for FFmpeg, else the C runtime's narrow name of the staging folder
    // (the file in it does not exist yet).
    std::string writerName(int backend) const
    {
        const fs::path staged = fs::absolute(m_staged);
        if (backend == cv::CAP_FFMPEG)
            return textOf(staged);
        const std::string folder = platform::narrowName(staged.parent_path());
        return folder.empty() ? textOf(staged) : folder + "/" + textOf(staged.filename());
    }

    void open(cv::Size size)
    {
        using cv::VideoWriter;
        if (lowerExtension(m_path) == ".avi") {
            if (openWith(cv::CAP_OPENCV_MJPEG, VideoWriter::fourcc('M', 'J', 'P', 'G'), size))
                return;
        } else if (openWith(cv::CAP_FFMPEG, VideoWriter::fourcc('a', 'v', 'c', '1'), size)) {
            return;
        } else if (openWith(cv::CAP_FFMPEG, VideoWriter::fourcc('m', 'p', '4', 'v'), size)) {
            printNote(textOf(m_path) + ": this OpenCV cannot write H.264; written as MPEG-4 "
                                        "Part 2 (mp4v), which browsers may not play");
            return;
        }
        throw UserError(textOf(m_path), "cannot be written as a video");
    }

    fs::path m_path;
    double m_fps;
    Staging m_staging;
    fs::path m_staged;
    // Declared last: closed before the staging folder is removed.
    cv::VideoWriter m_writer;
};

}  // namespace

ImageOutput::ImageOutput(const std::string& path, const Paths& inputs)
    : m_path(checkedImagePath(path, inputs)), m_staging(parentOf(m_path), m_path)
{
}

void ImageOutput::write(const CZamImg8u& image)
{
    // The temporary file keeps the extension, which picks the encoder.
    const fs::path staged = m_staging.folder() / pathOf("image" + lowerExtension(m_path));
    writeImageFile(staged, image);
    moveIntoPlace(staged, m_path);
}

std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             double framesPerSecond)
{
    const fs::path out = outputPath(path);
    std::error_code error;
    const bool isFolder = fs::is_directory(out, error);
    if (isVideoName(out)) {
        if (isFolder)
            throw UserError(path, "is a folder; name a video file");
        // An OpenCV built without FFmpeg (as on Windows) writes only .avi.
        if (lowerExtension(out) == ".mp4" && !cv::videoio_registry::hasBackend(cv::CAP_FFMPEG))
            throw UserError(path, "cannot be written: this OpenCV has no FFmpeg for .mp4 "
                                   "(write .avi instead)");
        checkOutputFile(out, inputs);
        return std::make_unique<VideoOutput>(out, framesPerSecond);
    }
    if (isFolder || !out.has_extension()) {
        checkParentExists(out);
        for (const fs::path& input : inputs)
            if (isWithin(input, out))
                throw UserError(path, "holds the input frames; choose another folder");
        if (isFolder)
            ImageFolder::checkExisting(out);
        else if (fs::exists(out, error))
            throw UserError(path, "exists and is not a folder; choose another output");
        return std::make_unique<ImageFolder>(out, isFolder);
    }
    return std::make_unique<LastFrameImage>(path, inputs);
}

}  // namespace zamcv
