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

#ifdef _WIN32
void keepOwner(const char*, const char*) {}

std::optional<std::string> fileIdentity(const std::filesystem::path& path)
{
    // Opened for no access, so that a file open elsewhere is examined too;
    // backup semantics let it open a folder.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string((static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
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
