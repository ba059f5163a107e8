// Platform: POSIX and Windows versions of the calls Platform.h names.
#include "cli/Platform.h"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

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

bool isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) == 1;
#endif
}

}  // namespace zamcv::platform
