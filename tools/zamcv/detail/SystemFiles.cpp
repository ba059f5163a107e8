// SystemFiles: POSIX and Windows versions of the calls SystemFiles.h names.
#include "detail/SystemFiles.h"

#ifdef _WIN32
#include "detail/WindowsText.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace zamcv::platform {

#ifdef _WIN32
namespace {

// The \\?\ form of `path`, which Windows' wide file calls take at any length
// (longer than 260 characters, without the registry's long-path switch):
// absolute, \\?\UNC\ for a share. `path` itself when it has one already, or
// is a device's (\\.\).
std::wstring extendedName(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    if (name.rfind(L"\\\\?\\", 0) == 0 || name.rfind(L"\\\\.\\", 0) == 0)
        return name;
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return name;
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), size, full.data(), nullptr));
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace
#endif

std::string narrowName(const std::filesystem::path& path)
{
#ifdef _WIN32
    if (std::string ansi = ansiOf(path.native()); !ansi.empty())
        return ansi;
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortName(size, L'\0');
    shortName.resize(GetShortPathNameW(path.c_str(), shortName.data(), size));
    return ansiOf(shortName);
#else
    return path.native();
#endif
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), wideOf(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder,
                                                 std::error_code& error)
{
    error.clear();
    std::vector<std::filesystem::path> entries;
#ifdef _WIN32
    std::wstring pattern = extendedName(folder);
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(folder / name);
    } while (FindNextFileW(search, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    FindClose(search);
#else
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        entries.push_back(entry->path());
#endif
    return entries;
}

bool removeTree(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::wstring name = extendedName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(name.c_str(),
                               attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        return DeleteFileW(name.c_str()) != 0;
    }
    // A link to a folder (a junction or symbolic link) goes without what it points to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryW(name.c_str()) != 0;
    // A file that another process still holds open (a run sweeping the
    // folder reads its lock file) stays in it, deleted but pending, or is not
    // deleted, until that handle closes: the folder is emptied and removed
    // again for up to a second.
    for (int attempt = 0;; ++attempt) {
        std::error_code error;
        for (const std::filesystem::path& entry : folderEntries(path, error))
            removeTree(entry);
        if (RemoveDirectoryW(name.c_str()))
            return true;
        if (attempt == 40)
            return false;
        Sleep(25);
    }
#else
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
#endif
}

#ifdef _WIN32
void keepOwner(const char*, const char*) {}

std::optional<std::string> fileIdentity(const std::filesystem::path& path)
{
    // Opened for no access, so that a file open elsewhere is examined too;
    // backup semantics let it open a folder.
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string((static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                          information.nFileIndexLow);
}
#else
void keepOwner(const char* file, const char* like)
{
    struct stat earlier;
    if (geteuid() != 0 || stat(like, &earlier) != 0)
        return;
    // Best effort: when it fails, the file stays root's with the earlier permissions.
    if (chown(file, earlier.st_uid, earlier.st_gid) != 0)
        return;
}

std::optional<std::string> fileIdentity(const std::filesystem::path& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}
#endif

}  // namespace zamcv::platform
