// OpenInput: the inputs named on the command line resolved to one frame
// source: a video, a list of images, a folder or a frame pattern.
#include "input/OpenInput.h"

#include "cli/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"
#include "input/ImageFiles.h"
#include "input/NaturalOrder.h"
#include "input/VideoFile.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// The image files directly inside a folder, in natural order.
std::vector<fs::path> framesInFolder(const fs::path& folder)
{
    std::vector<fs::path> frames;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (isImageFile(entry->path()))
            frames.push_back(entry->path());
    if (error)
        throw UserError(textOf(folder), "cannot be listed: " + error.message());
    if (frames.empty())
        throw UserError(textOf(folder), "holds no image frames");
    std::sort(frames.begin(), frames.end(), [](const fs::path& a, const fs::path& b) {
        return naturalLess(textOf(a.filename()), textOf(b.filename()));
    });
    return frames;
}

// The files of a frame pattern, as OpenCV's image-sequence reader finds them:
// numbered on from 0, or from 1 when there is no frame 0, while files exist.
std::vector<fs::path> framesOfPattern(const std::string& pattern)
{
    cv::VideoCapture sequence;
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
    const int first = fs::exists(pathOf(cv::format(pattern.c_str(), 0)), error) ? 0 : 1;
    std::vector<fs::path> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(pathOf(cv::format(pattern.c_str(), first + i)));
    return frames;
}

bool isPattern(const std::string& input)
{
    std::error_code error;
    return input.find('%') != std::string::npos &&
           fs::status(pathOf(input), error).type() == fs::file_type::not_found;
}

std::unique_ptr<FrameSource> openOne(const std::string& input)
{
    if (isPattern(input))
        return openImageFiles(framesOfPattern(input), input);
    const fs::path path = pathOf(input);
    if (fs::is_directory(statusOf(path)))
        return openImageFiles(framesInFolder(path), input);
    if (isImageFile(path))
        throw UserError(input, "one image is not a sequence; give two or more images, a folder, "
                                "a pattern or a video");
    return openVideoFile(path);
}

std::unique_ptr<FrameSource> openList(const std::vector<std::string>& inputs)
{
    std::vector<fs::path> paths;
    for (const std::string& input : inputs) {
        const fs::path path = pathOf(input);
        checkRegularFile(path);
        if (!isImageFile(path))
            throw UserError(input, "is not an image file (a list of frames takes images only)");
        paths.push_back(path);
    }
    return openImageFiles(
        std::move(paths), std::to_string(inputs.size()) + " images from " + inputs.front());
}

}  // namespace

std::unique_ptr<FrameSource> openFrames(const std::vector<std::string>& inputs)
{
    if (inputs.size() == 1)
        return openOne(inputs.front());
    return openList(inputs);
}

}  // namespace zamcv
