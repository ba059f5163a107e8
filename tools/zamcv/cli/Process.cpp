// Process: POSIX and Windows versions of the calls Process.h names.
#include "cli/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include "detail/WindowsText.h"

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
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

#ifdef _WIN32
void (*consoleStop)() = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Ctrl-C is the C runtime's SIGINT.
    if (event == CTRL_C_EVENT)
        return FALSE;
    consoleStop();
    // The system ends the process once this returns from a close, logoff or
    // shutdown event; waiting lets the run roll back and return from main.
    if (event != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}
#endif

}  // namespace

std::vector<std::string> arguments(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i)
            args.push_back(utf8Of(wide[i]));
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void onConsoleStop([[maybe_unused]] void (*stop)())
{
#ifdef _WIN32
    consoleStop = stop;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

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

bool addressSpaceLimited()
{
#ifdef _WIN32
    return false;
#else
    struct rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
#endif
}

}  // namespace zamcv::platform
