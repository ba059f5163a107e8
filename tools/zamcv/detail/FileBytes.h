// FileBytes: whole files read into memory and written from it, opened by
// their paths as the system names them (wide characters on Windows), for the
// image codecs' in-memory decoding and encoding.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zamcv {

// The file's bytes; nullopt when it cannot be opened or read to its end.
// Throws std::bad_alloc when it does not fit in memory.
std::optional<std::vector<unsigned char>> readFileBytes(const std::filesystem::path& path);

// Writes the bytes as the whole file, replacing one that is there; whether
// every byte was written and the file closed without error.
bool writeFileBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

}  // namespace zamcv
