// ImageSize: the header probes of the image types that OpenCV reads and that
// declare their size in a few bytes near the start.
#include "input/ImageSize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zamcv {

namespace {

std::uint32_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint32_t littleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Clamped to what an int holds: more than any pixel limit allows.
cv::Size sizeOf(std::int64_t width, std::int64_t height)
{
    const std::int64_t most = 0x7fffffff;
    return {static_cast<int>(std::min(width, most)), static_cast<int>(std::min(height, most))};
}

// The width and height of IHDR, the first chunk.
std::optional<cv::Size> pngSize(std::istream& file)
{
    std::array<unsigned char, 24> header;
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        std::string(header.begin() + 12, header.begin() + 16) != "IHDR")
        return std::nullopt;
    return sizeOf(bigEndian(&header[16], 4), bigEndian(&header[20], 4));
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC), found by skipping
// the segments before it.
std::optional<cv::Size> jpegSize(std::istream& file)
{
    file.seekg(2);
    std::array<unsigned char, 9> segment;
    while (file.read(reinterpret_cast<char*>(segment.data()), 4)) {
        if (segment[0] != 0xff)
            return std::nullopt;
        const int marker = segment[1];
        const std::uint32_t length = bigEndian(&segment[2], 2);
        if (marker == 0xff) {  // fill byte
            file.seekg(-3, std::ios::cur);
            continue;
        }
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            if (!file.read(reinterpret_cast<char*>(&segment[4]), 5))
                return std::nullopt;
            return sizeOf(bigEndian(&segment[7], 2), bigEndian(&segment[5], 2));
        }
        if (length < 2)
            return std::nullopt;
        file.seekg(length - 2, std::ios::cur);
    }
    return std::nullopt;
}

// BITMAPINFOHEADER's width and height; a negative height is a top-down image.
std::optional<cv::Size> bmpSize(std::istream& file)
{
    std::array<unsigned char, 26> header;
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        littleEndian32(&header[14]) < 40)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(littleEndian32(&header[18]));
    const auto height = static_cast<std::int32_t>(littleEndian32(&header[22]));
    return sizeOf(std::abs(static_cast<std::int64_t>(width)),
                  std::abs(static_cast<std::int64_t>(height)));
}

// "P5 640 480 ...": the two numbers after the magic, past white space and comments.
std::optional<cv::Size> pnmSize(std::istream& file)
{
    file.seekg(2);
    std::int64_t numbers[2];
    for (std::int64_t& number : numbers) {
        int c = file.get();
        while (std::isspace(c) || c == '#') {
            if (c == '#')
                while (c != '\n' && c != EOF)
                    c = file.get();
            c = file.get();
        }
        if (!std::isdigit(c))
            return std::nullopt;
        for (number = 0; std::isdigit(c) && number < (std::int64_t(1) << 40); c = file.get())
            number = number * 10 + (c - '0');
    }
    return sizeOf(numbers[0], numbers[1]);
}

}  // namespace

std::optional<cv::Size> headerSize(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 8> magic{};
    if (!file.read(reinterpret_cast<char*>(magic.data()), magic.size()))
        return std::nullopt;
    file.seekg(0);
    const std::string start(magic.begin(), magic.end());
    if (start == "\x89PNG\r\n\x1a\n")
        return pngSize(file);
    if (magic[0] == 0xff && magic[1] == 0xd8)
        return jpegSize(file);
    if (start.compare(0, 2, "BM") == 0)
        return bmpSize(file);
    if (magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6')
        return pnmSize(file);
    return std::nullopt;
}

}  // namespace zamcv
