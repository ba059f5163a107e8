// Platform: POSIX and Windows versions of the calls Platform.h names.
#include "cli/Platform.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>) && \
    (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#include <sanitizer/common_interface_defs.h>
#define ZAMCV_SANITIZED 1
#endif
#endif

namespace zamcv::platform {

namespace {

#ifdef _WIN32
int duplicate(int fd) { return _dup(fd); }
int replace(int from, int to) { return _dup2(from, to); }
int openNull() { return _open("NUL", _O_WRONLY); }
void closeFd(int fd) { _close(fd); }
std::FILE* streamOn(int fd) { return _fdopen(fd, "w"); }
#else
int duplicate(int fd) { return dup(fd); }
int replace(int from, int to) { return dup2(from, to); }
int openNull() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }
void closeFd(int fd) { close(fd); }
std::FILE* streamOn(int fd) { return fdopen(fd, "w"); }
#endif

}  // namespace

void setEnvironmentDefault(const char* name, const char* value)
{
    if (std::getenv(name))
        return;
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 0);
#endif
}

void openClosedStandardDescriptors()
{
#ifndef _WIN32
    // Each open takes the lowest free number: the closed one.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDONLY) != fd)
            return;
#endif
}

std::FILE* divertStandardError()
{
    std::fflush(stderr);
    const int original = duplicate(2);
    if (original < 0)
        return nullptr;
    const int null = openNull();
    if (null < 0 || replace(null, 2) < 0) {
        if (null >= 0)
            closeFd(null);
        closeFd(original);
        return nullptr;
    }
    closeFd(null);
    std::FILE* stream = streamOn(original);
    if (!stream) {
        replace(original, 2);
        closeFd(original);
        return nullptr;
    }
#ifdef ZAMCV_SANITIZED
    // Sanitizer reports still reach the terminal.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(original)));
#endif
    return stream;
}

#ifdef _WIN32
int createLockedFile(const char*, const char*) { return -1; }

void releaseLock(int) {}

bool isAbandonedLock(const char*, const char*) { return false; }

void keepOwner(const char*, const char*) {}
#else
int createLockedFile(const char* path, const char* marker)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

bool isAbandonedLock(const char* path, const char* marker)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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

bool addressSpaceLimited()
{
#ifdef _WIN32
    return false;
#else
    struct rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
#endif
}

int descriptorOf(std::FILE* stream)
{
#ifdef _WIN32
    return _fileno(stream);
#else
    return fileno(stream);
#endif
}

bool isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(descriptorOf(stream)) != 0;
#else
    return isatty(descriptorOf(stream)) == 1;
#endif
}

}  // namespace zamcv::platform
