// Decode: image files read with OpenCV into frames.
#include "input/Decode.h"

#include "codecs/ImageCodecs.h"
#include "detail/FileBytes.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/ImageSize.h"
#include "input/InputFile.h"
#include "input/PixelLimit.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

namespace fs = std::filesystem;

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
