// Decode: image files read with OpenCV into frames, and the checks that an
// input path is a file that can be read.
#include "input/Decode.h"

#include "cli/Options.h"
#include "cli/Platform.h"
#include "cli/UserError.h"
#include "codecs/ImageCodecs.h"
#include "detail/FileBytes.h"
#include "detail/Utf8Path.h"
#include "input/ImageSize.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

int maxPixels = Options().maxPixels;

// Whether the file begins as a video container does: AVI, MP4/QuickTime,
// Matroska/WebM, MPEG program and transport streams, FLV, Ogg, ASF or Y4M. No
// image type that OpenCV reads begins so, so such a file is told from an
// image without loading the codecs; any other goes to OpenCV's own check.
bool startsAsVideo(const fs::path& path)
{
    std::string head(377, '\0');  // a transport stream's third packet begins at 376
    std::ifstream file(path, std::ios::binary);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    const auto holds = [&head](std::size_t at, const std::string& bytes) {
        return at + bytes.size() <= head.size() && head.compare(at, bytes.size(), bytes) == 0;
    };
    const bool quickTime = holds(4, "ftyp") || holds(4, "moov") || holds(4, "mdat") ||
                           holds(4, "wide") || holds(4, "free");
    const bool transportStream = holds(0, "\x47") && holds(188, "\x47") && holds(376, "\x47");
    return (holds(0, "RIFF") && holds(8, "AVI ")) || quickTime || holds(0, "\x1a\x45\xdf\xa3") ||
           holds(0, std::string("\0\0\x01\xba", 4)) || transportStream || holds(0, "FLV\x01") ||
           holds(0, "OggS") || holds(0, "\x30\x26\xb2\x75\x8e\x66\xcf\x11") ||
           holds(0, "YUV4MPEG2");
}

}  // namespace

std::string sizeText(cv::Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

fs::file_status statusOf(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        throw UserError(textOf(path), "no such file or folder");
    if (error)
        throw UserError(textOf(path), "cannot be read: " + error.message());
    return status;
}

void checkRegularFile(const fs::path& path)
{
    if (!fs::is_regular_file(statusOf(path)))
        throw UserError(textOf(path), "is not a regular file");
}

void setMaxPixels(int most) { maxPixels = most; }

int maxPixelCount() { return maxPixels; }

UserError tooManyPixels(const std::string& name, cv::Size size)
{
    return UserError(name, sizeText(size) + " pixels, more than the limit of " + std::to_string(maxPixels) +
                               " (raise it with --max-pixels)");
}

void checkPixelCount(const std::string& name, cv::Size size)
{
    if (static_cast<std::int64_t>(size.width) * size.height > maxPixels)
        throw tooManyPixels(name, size);
}

cv::Mat decodeImage(const fs::path& path)
{
    checkRegularFile(path);
    const std::string name = textOf(path);
    if (const std::optional<cv::Size> declared = headerSize(path))
        checkPixelCount(name, *declared);
    cv::Mat pixels;
    try {
        const std::optional<std::vector<unsigned char>> bytes = readFileBytes(path);
        if (!bytes)
            throw UserError(name, "cannot be read");
        // Grey files stay one channel; colour ones come as BGR, made 8-bit.
        pixels = imageCodecs().decode(*bytes, cv::IMREAD_ANYCOLOR);
    } catch (const cv::Exception& error) {
        // OpenCV refuses, for one, images larger than its pixel limit.
        throw UserError(name, "cannot be read as an image (OpenCV: " + error.err + ")");
    } catch (const std::bad_alloc&) {
        throw UserError(name, "is too large to read");
    }
    if (pixels.empty())
        throw UserError(name, "cannot be read as an image");
    checkPixelCount(name, pixels.size());  // of a type whose header is not probed
    return pixels;
}

bool isImageFile(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error) || startsAsVideo(path))
        return false;
    // OpenCV opens the file by a narrow name to look at its first bytes.
    const std::string name = platform::narrowName(path);
    return !name.empty() && imageCodecs().canRead(name);
}
Frame toFrame(const cv::Mat& pixels)
{
    CZamImg8u grey(pixels.cols, pixels.rows, 1);
    cv::Mat greyPixels = cv::cvarrToMat(grey.writableIplImage());
    if (pixels.channels() == 1) {
        pixels.copyTo(greyPixels);
        return {grey, grey, nullptr, {}};  // its time is the sequence's to give
    }
    CZamImg8u picture(pixels.cols, pixels.rows, 3);
    cv::Mat colour = cv::cvarrToMat(picture.writableIplImage());
    if (pixels.channels() == 4)
        cv::cvtColor(pixels, colour, cv::COLOR_BGRA2BGR);
    else
        pixels.copyTo(colour);
    cv::cvtColor(colour, greyPixels, cv::COLOR_BGR2GRAY);
    return {grey, picture, nullptr, {}};
}

Frame readImage(const fs::path& path)
{
    return toFrame(decodeImage(path));
}

}  // namespace zamcv
