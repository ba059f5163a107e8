// FileBytes: std::fstream takes a std::filesystem::path as it is, wide on
// Windows, so no name goes through the ANSI code page. Reads go to the end of
// the file rather than trust its size, which a folder or a device misstates.
#include "detail/FileBytes.h"

#include <array>
#include <fstream>

namespace zamcv {

std::optional<std::vector<unsigned char>> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    std::array<char, 1 << 16> chunk;
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        const auto* start = reinterpret_cast<const unsigned char*>(chunk.data());
        bytes.insert(bytes.end(), start, start + file.gcount());
    }
    if (file.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace zamcv
