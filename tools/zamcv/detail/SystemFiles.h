// SystemFiles: files as the system names, opens and owns them, where
// std::filesystem and the C library leave out what POSIX and Windows differ in.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zamcv::platform {

// The name under which the C runtime's narrow calls (fopen, and so OpenCV's
// file names) open `path`: on Windows the ANSI name when the code page holds
// every character, else the short name; empty when there is none.
std::string narrowName(const std::filesystem::path& path);

// std::fopen for a path as the system names it (wide characters on Windows).
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// The entries of `folder`, as `folder` / name, without "." and ".."; empty,
// with `error` set, when it cannot be listed. On Windows through
// FindFirstFileExW on the folder's \\?\ form at any length: MinGW's
// directory calls, which std::filesystem's iterators use there, stop at 260
// characters (and remove_all then never ends).
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder,
                                                 std::error_code& error);

// Removes `path` and, when it is a folder rather than a link, what it holds,
// each entry tried once, so that it ends whatever fails; on Windows in the
// \\?\ form, at any length. Whether everything went.
bool removeTree(const std::filesystem::path& path);

// Gives `file` the owner and group of `like` when this process runs as root,
// which would otherwise own what it writes over a user's file.
void keepOwner(const char* file, const char* like);

// The identity of an existing file, the same for every name it has (hard
// and symbolic links): its device and number ("2049:1234"), its volume and
// index on Windows. Nothing when it does not exist or cannot be examined.
std::optional<std::string> fileIdentity(const std::filesystem::path& path);

}  // namespace zamcv::platform
