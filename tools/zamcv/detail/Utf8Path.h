// Utf8Path: paths made from, and shown as, UTF-8 text. The tool's strings are
// UTF-8 on every system; a path's narrow constructor and string() use the
// ANSI code page on Windows, so names outside ASCII go through these two.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace zamcv {

inline std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

inline std::string textOf(const std::filesystem::path& path)
{
    return path.u8string();
}

// The extension of `path` in lower case: ".avi" for "Out.AVI".
inline std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = textOf(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace zamcv
