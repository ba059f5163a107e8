// Decode: image files read with OpenCV into frames, and the checks that an
// input path is a file that can be read.
#include "input/Decode.h"

#include "cli/Options.h"
#include "cli/UserError.h"
#include "input/ImageSize.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <new>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

int maxPixels = Options().maxPixels;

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
        throw UserError(path.string(), "no such file or folder");
    if (error)
        throw UserError(path.string(), "cannot be read: " + error.message());
    return status;
}

void checkRegularFile(const fs::path& path)
{
    if (!fs::is_regular_file(statusOf(path)))
        throw UserError(path.string(), "is not a regular file");
}

void setMaxPixels(int most) { maxPixels = most; }

void checkPixelCount(const std::string& name, cv::Size size)
{
    if (static_cast<std::int64_t>(size.width) * size.height > maxPixels)
        throw UserError(name, sizeText(size) + " pixels, more than the limit of " +
                                  std::to_string(maxPixels) + " (raise it with --max-pixels)");
}

cv::Mat decodeImage(const std::string& path)
{
    checkRegularFile(path);
    if (const std::optional<cv::Size> declared = headerSize(path))
        checkPixelCount(path, *declared);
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
    checkPixelCount(path, pixels.size());  // of a type whose header is not probed
    return pixels;
}

bool isImageFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && cv::haveImageReader(path.string());
}
Frame toFrame(const cv::Mat& pixels)
{
    CZamImg8u grey(pixels.cols, pixels.rows, 1);
    cv::Mat greyPixels = cv::cvarrToMat(grey.writableIplImage());
    if (pixels.channels() == 1) {
        pixels.copyTo(greyPixels);
        return {grey, grey, nullptr};
    }
    CZamImg8u picture(pixels.cols, pixels.rows, 3);
    cv::Mat colour = cv::cvarrToMat(picture.writableIplImage());
    if (pixels.channels() == 4)
        cv::cvtColor(pixels, colour, cv::COLOR_BGRA2BGR);
    else
        pixels.copyTo(colour);
    cv::cvtColor(colour, greyPixels, cv::COLOR_BGR2GRAY);
    return {grey, picture, nullptr};
}

Frame readImage(const std::string& path)
{
    return toFrame(decodeImage(path));
}

}  // namespace zamcv
