// SystemFiles: files as the system names, opens and owns them, where
// std::filesystem and the C library leave out what POSIX and Windows differ in.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace zamcv::platform {

// The name under which the C runtime's narrow calls (fopen, and so OpenCV's
// file names) open `path`: on Windows the ANSI name when the code page holds
// every character, else the short name; empty when there is none.
std::string narrowName(const std::filesystem::path& path);

// std::fopen for a path as the system names it (wide characters on Windows).
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Gives `file` the owner and group of `like` when this process runs as root,
// which would otherwise own what it writes over a user's file.
void keepOwner(const char* file, const char* like);

// The identity of an existing file, the same for every name it has (hard
// and symbolic links): its device and number ("2049:1234"), its volume and
// index on Windows. Nothing when it does not exist or cannot be examined.
std::optional<std::string> fileIdentity(const std::filesystem::path& path);

}  // namespace zamcv::platform
