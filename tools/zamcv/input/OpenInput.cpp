// OpenInput: the inputs named on the command line resolved to one frame
// source: a video, a list of images, a folder or a frame pattern.
#include "input/OpenInput.h"

#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/FramePattern.h"
#include "input/ImageFiles.h"
#include "input/InputFile.h"
#include "input/LiveInput.h"
#include "input/NaturalOrder.h"
#include "input/VideoFile.h"

#include <algorithm>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// Whether a folder entry is a FIFO, socket or device: nothing may open it.
bool isSpecialFile(const fs::path& entry)
{
    // fs::status follows symbolic links, so a link to a FIFO counts as one. With the error code it
    // does not throw, and an entry that cannot be examined matches none of the four types.
    std::error_code error;
    const fs::file_type type = fs::status(entry, error).type();
    return type == fs::file_type::fifo || type == fs::file_type::socket ||
           type == fs::file_type::block || type == fs::file_type::character;
}

// The image files directly inside a folder, in natural order. A special file
// there is refused: it may be a frame that cannot be read without blocking.
std::vector<fs::path> framesInFolder(const fs::path& folder)
{
    std::vector<fs::path> frames;
    std::error_code error;
    // The special files have to be tested first: isImageFile is false for them, so they would be
    // passed over in silence like any other file that is not an image, and a frame would be
    // missing unnoticed.
    for (const fs::path& entry : platform::folderEntries(folder, error)) {
        if (isSpecialFile(entry))
            throw UserError(textOf(entry), "is not a regular file");
        if (isImageFile(entry))
            frames.push_back(entry);
    }
    // Tested before the empty list, or a folder that cannot be listed would be reported as one
    // without images.
    if (error)
        throw UserError(textOf(folder), "cannot be listed: " + error.message());
    if (frames.empty())
        throw UserError(textOf(folder), "holds no image frames");
    std::sort(frames.begin(), frames.end(), [](const fs::path& a, const fs::path& b) {
        return naturalLess(textOf(a.filename()), textOf(b.filename()));
    });
    return frames;
}

// A '%' makes a pattern only if no file has that very name: an existing "50%.png" is read as
// itself.
bool isPattern(const std::string& input)
{
    std::error_code error;
    return input.find('%') != std::string::npos &&
           fs::status(pathOf(input), error).type() == fs::file_type::not_found;
}

// One image file is refused here although openImages takes it as a sequence of one frame. The
// pattern test comes before statusOf, which throws for a path that does not exist, as a pattern's
// never does.
std::unique_ptr<FrameSource> openOne(const std::string& input, const InputSettings& settings)
{
    if (isVideoInput(input))
        return openVideo(input, settings.timeoutSeconds, settings.range.start, settings.stop,
                         settings.autorotate);
    if (!isPattern(input) && !fs::is_directory(statusOf(pathOf(input))))
        throw UserError(input, "one image is not a sequence; give two or more images, a folder, "
                               "a pattern or a video");
    return openImages(input, settings);
}

// Keeps the frames in the order typed, without the sorting a folder gets, and checks every path
// before any frame is read. Folders and patterns are refused by checkRegularFile, as neither is a
// regular file.
std::unique_ptr<FrameSource> openList(const std::vector<std::string>& inputs,
                                      const InputSettings& settings)
{
    std::vector<fs::path> paths;
    for (const std::string& input : inputs) {
        const fs::path path = pathOf(input);
        checkRegularFile(path);
        if (!isImageFile(path))
            throw UserError(input, "is not an image file (a list of frames takes images only)");
        paths.push_back(path);
    }
    return openImageFiles(std::move(paths),
                          std::to_string(inputs.size()) + " images from " + inputs.front(),
                          settings.range.start, settings.stop);
}

}  // namespace

// Live inputs, file URLs and patterns are settled first because statusOf throws for a path that
// does not exist.
bool isVideoInput(const std::string& input)
{
    if (liveInputOf(input) || isFileUrl(input))
        return true;
    if (isPattern(input))
        return false;
    const fs::path path = pathOf(input);
    // Whatever is neither a folder nor a known image counts as a video, so a text file is also
    // sent to the video reader, and the error comes from there.
    return !fs::is_directory(statusOf(path)) && !isImageFile(path);
}

std::unique_ptr<FrameSource> openImages(const std::string& input, const InputSettings& settings)
{
    const std::optional<std::int64_t> start = settings.range.start;
    if (isPattern(input))
        return openImageFiles(framesOfPattern(input, settings.startNumber), input, start,
                              settings.stop);
    const fs::path path = pathOf(input);
    if (fs::is_directory(statusOf(path)))
        return openImageFiles(framesInFolder(path), input, start, settings.stop);
    // Only the kind of file is checked, not that it is an image.
    checkRegularFile(path);
    return openImageFiles({path}, input, start, settings.stop);
}

std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs,
                                        const InputSettings& settings)
{
    // `inputs` must not be empty, since openList names the sequence after its first entry. The
    // openers are given only the start of the range; limitToRange gets the whole of it.
    return limitToRange(inputs.size() == 1 ? openOne(inputs.front(), settings)
                                           : openList(inputs, settings),
                        settings.range);
}

}  // namespace zamcv
