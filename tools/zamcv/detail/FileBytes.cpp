// FileBytes: std::ifstream takes a std::filesystem::path as it is, wide on
// Windows, so no name goes through the ANSI code page.
#include "detail/FileBytes.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <new>

namespace zamcv {

std::optional<std::vector<unsigned char>> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file.tellg();
    if (!file || size < 0)
        return std::nullopt;
    // std::streamsize is 32 bits wide on 32-bit Windows.
    if (size > std::numeric_limits<std::streamsize>::max() ||
        static_cast<std::uintmax_t>(size) > std::vector<unsigned char>().max_size())
        throw std::bad_alloc();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (file.gcount() != size)
        return std::nullopt;
    return bytes;
}

bool writeFileBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

}  // namespace zamcv
