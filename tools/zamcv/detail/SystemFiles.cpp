// SystemFiles: POSIX and Windows versions of the calls SystemFiles.h names.
#include "detail/SystemFiles.h"

#ifdef _WIN32
#include "detail/WindowsText.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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
#endif

}  // namespace zamcv::platform
