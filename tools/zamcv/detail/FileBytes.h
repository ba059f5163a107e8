// FileBytes: whole files read into memory, opened by their paths as the
// system names them (wide characters on Windows), for the image codecs'
// in-memory decoding.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zamcv {

// The file's bytes; nullopt when it cannot be opened or read to its end.
// Throws std::bad_alloc when it does not fit in memory.
std::optional<std::vector<unsigned char>> readFileBytes(const std::filesystem::path& path);

}  // namespace zamcv
