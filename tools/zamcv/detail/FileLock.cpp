// FileLock: POSIX and Windows versions of the calls FileLock.h names.
#include "detail/FileLock.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

namespace zamcv::platform {

#ifdef _WIN32
namespace {

// An exclusive lock on the whole file, without waiting; the system releases it
// when the handle closes, at the latest when the process ends.
bool lockWhole(HANDLE file)
{
    OVERLAPPED from{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &from) != 0;
}

// Shared for reading and writing, so that other runs can try the lock, and for
// deleting, so that the folder can be emptied while it is held.
HANDLE openShared(const std::filesystem::path& path, DWORD access, DWORD creation)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, creation, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

}  // namespace

int createLockedFile(const std::filesystem::path& path, const char* marker)
{
    const HANDLE file = openShared(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // Locked before the marker is written, as on POSIX.
    const DWORD length = static_cast<DWORD>(std::strlen(marker));
    DWORD written = 0;
    if (!lockWhole(file) || !WriteFile(file, marker, length, &written, nullptr) ||
        written != length) {
        CloseHandle(file);
        return -1;
    }
    // A descriptor owns the handle from here: closing it releases the lock.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

void releaseLock(int lock)
{
    if (lock >= 0)
        _close(lock);
}

void disownLock(int lock)
{
    if (lock < 0)
        return;
    // Best effort: the caller removes the file next in any case.
    const bool emptied = _chsize(lock, 0) == 0;
    static_cast<void>(emptied);
    releaseLock(lock);
}

bool isAbandonedLock(const std::filesystem::path& path, const char* marker)
{
    const HANDLE file = openShared(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool abandoned = false;
    if (lockWhole(file)) {
        std::string held(std::strlen(marker) + 1, '\0');
        DWORD read = 0;
        abandoned = ReadFile(file, &held[0], static_cast<DWORD>(held.size()), &read, nullptr) &&
                    read == held.size() - 1 && held.compare(0, held.size() - 1, marker) == 0;
    }
    CloseHandle(file);
    return abandoned;
}

#else
int createLockedFile(const std::filesystem::path& path, const char* marker)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Locked before the marker is written: a file that holds the marker and
    // is not locked has lost its holder.
    const std::size_t length = std::strlen(marker);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        write(fd, marker, length) != static_cast<ssize_t>(length)) {
        close(fd);
        return -1;
    }
    return fd;
}

void releaseLock(int lock)
{
    if (lock >= 0)
        close(lock);
}

void disownLock(int lock)
{
    if (lock < 0)
        return;
    // Best effort: the caller removes the file next in any case.
    const bool emptied = ftruncate(lock, 0) == 0;
    static_cast<void>(emptied);
    releaseLock(lock);
}

bool isAbandonedLock(const std::filesystem::path& path, const char* marker)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool abandoned = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::string held(std::strlen(marker) + 1, '\0');
        abandoned = read(fd, &held[0], held.size()) == static_cast<ssize_t>(held.size() - 1) &&
                    held.compare(0, held.size() - 1, marker) == 0;
    }
    close(fd);
    return abandoned;
}
#endif

}  // namespace zamcv::platform
