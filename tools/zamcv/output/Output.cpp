// Output: the three kinds of frame output (the last frame as an image, a
// folder of every frame, a video) and the image file of corners and match.
#include "output/Output.h"

#include "codecs/ImageCodecs.h"
#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/Staging.h"
#include "output/SyncedFile.h"

#include "VideoWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <mutex>
#include <optional>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

cv::Mat pixelsOf(const CZamImg8u& image)
{
    return cv::cvarrToMat(image.iplImage());
}

}  // namespace

bool isVideoName(const fs::path& path)
{
    return video::isWritableVideoName(path.u8string());
}

namespace {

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
    if (!imageCodecs().canWrite(textOf(path)))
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

}  // namespace

fs::path outputPath(const std::string& path)
{
    fs::path out = pathOf(path);
    return out.has_filename() || !out.has_parent_path() ? out : out.parent_path();
}

namespace {

fs::path checkedImagePath(const std::string& path, const Paths& inputs)
{
    const fs::path out = outputPath(path);
    checkImageFile(out, inputs);
    return out;
}

// The image file of type `extension` (".png"), encoded in memory; a failure
// names the user's output `shown`.
std::vector<unsigned char> encodeImage(const std::string& extension, const CZamImg8u& image,
                                       const fs::path& shown)
{
    std::vector<unsigned char> bytes;
    bool encoded = false;
    try {
        encoded = imageCodecs().encode(extension, pixelsOf(image), bytes, {});
    } catch (const cv::Exception&) {
    }
    if (!encoded)
        throw UserError(textOf(shown), "cannot be encoded as " + extension);
    return bytes;
}

// Encodes in memory, by the extension of `staged`, and writes with every write
// checked and synced: imwrite does not report a failed final flush. A failure
// names the user's output `shown` and the system's reason.
void writeImageFile(const fs::path& staged, const CZamImg8u& image, const fs::path& shown)
{
    writeSyncedFile(staged, encodeImage(lowerExtension(staged), image, shown), textOf(shown));
}

// A prepared frame of the output's own kind `Kind`: the object its prepare()
// made, as write() takes it back.
template <class Kind>
Kind& preparedAs(FrameOutput::Prepared& frame)
{
    return static_cast<Kind&>(frame);
}

// The last frame, written when the sequence is complete.
class LastFrameImage : public FrameOutput
{
public:
    LastFrameImage(const std::string& path, const Paths& inputs)
        : m_output(path, inputs)
    {
    }

    std::unique_ptr<Prepared> prepare(const CZamImg8u& frame, video::Timestamp) override
    {
        return std::make_unique<Kept>(frame);
    }
    void write(std::unique_ptr<Prepared> frame) override
    {
        m_last = std::move(preparedAs<Kept>(*frame).image);
    }
    void finish() override
    {
        if (m_last)
            m_output.write(*m_last);
    }

private:
    struct Kept : Prepared
    {
        explicit Kept(const CZamImg8u& frame)
            : image(frame)
        {
        }
        CZamImg8u image;
    };

    ImageOutput m_output;
    std::optional<CZamImg8u> m_last;
};

}  // namespace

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

bool isFolderOutput(const std::string& path)
{
    if (path == "-")
        return false;
    const fs::path out = outputPath(path);
    std::error_code error;
    return !isVideoName(out) && (fs::is_directory(out, error) || !out.has_extension());
}

namespace {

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
        for (const fs::path& entry : platform::folderEntries(folder, error))
            if (isFrameName(textOf(entry.filename())))
                checkOutputFile(entry, {});
        if (error)
            throw UserError(textOf(folder), "cannot be listed: " + error.message());
    }

    // Encodes the frame. A failure names the folder: the frame's name is
    // given in order, by write().
    std::unique_ptr<Prepared> prepare(const CZamImg8u& frame, video::Timestamp) override
    {
        return std::make_unique<Encoded>(encodeImage(".png", frame, m_folder));
    }
    void write(std::unique_ptr<Prepared> frame) override
    {
        std::array<char, 32> name;
        std::snprintf(name.data(), name.size(), "frame_%04d.png", static_cast<int>(m_names.size()));
        m_names.emplace_back(name.data());
        writeSyncedFile(m_staging.folder() / m_names.back(), preparedAs<Encoded>(*frame).bytes,
                        textOf(m_folder / m_names.back()));
    }
    void finish() override
    {
        syncFolder(m_staging.folder(), textOf(m_folder));
        if (!m_exists) {
            m_staging.moveTo(m_folder);
            return;
        }
        for (const std::string& name : m_names)
            moveIntoPlace(m_staging.folder() / name, m_folder / name);
    }

private:
    struct Encoded : Prepared
    {
        explicit Encoded(std::vector<unsigned char> file)
            : bytes(std::move(file))
        {
        }
        std::vector<unsigned char> bytes;  // the PNG file
    };

    fs::path m_folder;
    bool m_exists;
    Staging m_staging;
    std::vector<std::string> m_names;  // of the frames written so far
};

// A video, written through the video layer: the frames converted, then
// encoded and muxed at their times. What is written where is the kind's own.
class VideoOutput : public FrameOutput
{
public:
    VideoOutput(const VideoSettings& settings, video::VideoWriter::Note note)
        : m_settings(settings),
          m_note(std::move(note))
    {
    }

    // Converts the frame for the encoder; the first frame opens the writer.
    std::unique_ptr<Prepared> prepare(const CZamImg8u& frame, video::Timestamp time) override
    {
        const cv::Mat pixels = pixelsOf(frame);
        try {
            return std::make_unique<Converted>(writerFor(pixels.size()).convert(pixels), time);
        } catch (const video::VideoError& error) {
            throw UserError(forUser(error.what()));
        }
    }
    void write(std::unique_ptr<Prepared> frame) override
    {
        Converted& converted = preparedAs<Converted>(*frame);
        try {
            m_writer->write(std::move(converted.picture), converted.time);
        } catch (const video::VideoError& error) {
            throw UserError(forUser(error.what()));
        }
    }
    void finish() override
    {
        try {
            if (m_writer)
                m_writer->finish();
        } catch (const video::VideoError& error) {
            throw UserError(forUser(error.what()));
        }
        placeVideo();
    }

protected:
    virtual video::VideoWriter openWriter(cv::Size size, const video::VideoWriter::Note& note) = 0;
    // Puts the finished video where the user asked for it.
    virtual void placeVideo() {}
    // A message of the writer's as the user is shown it.
    virtual std::string forUser(const std::string& message) const { return message; }

    const VideoSettings& settings() const { return m_settings; }

private:
    struct Converted : Prepared
    {
        Converted(video::VideoWriter::Picture converted, video::Timestamp at)
            : picture(std::move(converted)),
              time(at)
        {
        }
        video::VideoWriter::Picture picture;
        video::Timestamp time;
    };

    // The writer, opened once, at the size of the first frame prepared; a
    // failure to open it is the failure of every frame.
    video::VideoWriter& writerFor(cv::Size size)
    {
        const std::lock_guard<std::mutex> lock(m_opening);
        if (m_openFailure)
            std::rethrow_exception(m_openFailure);
        try {
            if (!m_writer)
                m_writer.emplace(
                    openWriter(size, [this](const std::string& note) { m_note(forUser(note)); }));
        } catch (...) {
            m_openFailure = std::current_exception();
            throw;
        }
        return *m_writer;
    }

    VideoSettings m_settings;
    video::VideoWriter::Note m_note;
    std::mutex m_opening;
    std::exception_ptr m_openFailure;  // guarded by m_opening

protected:
    // Opened under m_opening, then used without it: write() and finish()
    // come after the prepare() that opened it. A kind that stages its file
    // closes it before removing the staging folder.
    std::optional<video::VideoWriter> m_writer;
};

// A video file, written into the staging folder and moved into place.
class VideoFile : public VideoOutput
{
public:
    VideoFile(fs::path path, const VideoSettings& settings, video::VideoWriter::Note note)
        : VideoOutput(settings, std::move(note)),
          m_path(std::move(path)),
          m_staging(parentOf(linkTarget(m_path)), m_path),
          m_staged(m_staging.folder() / ("video" + lowerExtension(m_path)))
    {
    }
    // Closed before the staging folder is removed.
    ~VideoFile() override { m_writer.reset(); }

protected:
    video::VideoWriter openWriter(cv::Size size, const video::VideoWriter::Note& note) override
    {
        return video::VideoWriter(textOf(m_staged), size, settings().writer, note);
    }
    void placeVideo() override
    {
        syncClosedFile(m_staged, textOf(m_path));
        moveIntoPlace(m_staged, linkTarget(m_path));
    }
    // The writer's messages name the staged file: they name the user's output instead.
    std::string forUser(const std::string& message) const override
    {
        const std::string staged = textOf(m_staged);
        if (message.rfind(staged, 0) != 0)
            return message;
        return textOf(m_path) + message.substr(staged.size());
    }

private:
    fs::path m_path;
    Staging m_staging;
    fs::path m_staged;
};

// A video on standard output, for a pipe: written as it comes, nothing staged.
class VideoOnStandardOutput : public VideoOutput
{
public:
    using VideoOutput::VideoOutput;

protected:
    video::VideoWriter openWriter(cv::Size size, const video::VideoWriter::Note& note) override
    {
        return video::VideoWriter::standardOutput(settings().pipeFormat, size, settings().writer,
                                                  note);
    }
};

}  // namespace

ImageOutput::ImageOutput(const std::string& path, const Paths& inputs)
    : m_path(checkedImagePath(path, inputs)),
      m_staging(parentOf(linkTarget(m_path)), m_path)
{
}

void ImageOutput::write(const CZamImg8u& image)
{
    // The temporary file keeps the extension, which picks the encoder.
    const fs::path staged = m_staging.folder() / pathOf("image" + lowerExtension(m_path));
    writeImageFile(staged, image, m_path);
    moveIntoPlace(staged, linkTarget(m_path));
}

std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             const VideoSettings& video,
                                             const video::VideoWriter::Note& note)
{
    if (path == "-")
        return std::make_unique<VideoOnStandardOutput>(video, note);
    const fs::path out = outputPath(path);
    std::error_code error;
    const bool isFolder = fs::is_directory(out, error);
    if (isVideoName(out)) {
        if (isFolder)
            throw UserError(path, "is a folder; name a video file");
        checkOutputFile(out, inputs);
        return std::make_unique<VideoFile>(out, video, note);
    }
    if (isFolderOutput(path)) {
        checkParentExists(out);
        checkNameFits(out);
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
