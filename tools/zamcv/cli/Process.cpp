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
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif
#endif

namespace zamcv::platform {

namespace {

#ifdef _WIN32
int duplicate(int fd)
{
    return _dup(fd);
}
int replace(int from, int to)
{
    return _dup2(from, to);
}
int openNull()
{
    return _open("NUL", _O_WRONLY);
}
void closeFd(int fd)
{
    _close(fd);
}
std::FILE* streamOn(int fd)
{
    return _fdopen(fd, "w");
}
#else
int duplicate(int fd)
{
    return dup(fd);
}
int replace(int from, int to)
{
    return dup2(from, to);
}
int openNull()
{
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}
void closeFd(int fd)
{
    close(fd);
}
std::FILE* streamOn(int fd)
{
    return fdopen(fd, "w");
}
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

#ifdef ZAMCV_SANITIZED
namespace {

int diverted = -1;  // where standard error goes: a file, read at a fatal report
int originalStderr = -1;

// What went to the diverted standard error, onto the original. GCC's UBSan
// runtime reports there whatever report descriptor it was given, since it
// sets its own up only at its first report; it calls this as it dies.
void showDiverted()
{
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(diverted, buffer, sizeof buffer, at);
        if (got <= 0 || write(originalStderr, buffer, static_cast<std::size_t>(got)) != got)
            return;
        at += got;
    }
}

// The distinct definitions of `function` among the sanitizer runtimes that
// the process has loaded: GCC loads UBSan's runtime beside ASan's, each with
// its own report file and death callback.
std::vector<void*> inEveryRuntime(const char* function)
{
    std::vector<std::string> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* names) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &objects);
    std::vector<void*> found;
    for (const std::string& object : objects) {
        void* loaded = dlopen(object.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!loaded)
            continue;
        void* definition = dlsym(loaded, function);
        if (definition && std::find(found.begin(), found.end(), definition) == found.end())
            found.push_back(definition);
        dlclose(loaded);
    }
    return found;
}

// Sends sanitizer reports to `fd`, the original standard error: ASan's,
// LSan's and TSan's directly, and each runtime's fatal one through
// showDiverted too, since UBSan's runtime sets its report file up anew (to
// standard error, closing the one it was given) at its first report. Each
// runtime is given a descriptor of its own for that reason.
void reportSanitizersTo(int fd)
{
    originalStderr = fd;
    using SetReportFd = void (*)(void*);
    for (void* set : inEveryRuntime("__sanitizer_set_report_fd"))
        reinterpret_cast<SetReportFd>(set)(reinterpret_cast<void*>(static_cast<long>(dup(fd))));
    using SetDeathCallback = void (*)(void (*)());
    for (void* set : inEveryRuntime("__sanitizer_set_death_callback"))
        reinterpret_cast<SetDeathCallback>(set)(showDiverted);
}

// Under the sanitizers standard error goes to a file rather than to nowhere,
// so that a report written there can be shown.
int openDiversion()
{
    std::FILE* file = std::tmpfile();  // open until the process ends
    if (!file)
        return openNull();
    diverted = fileno(file);
    return dup(diverted);
}

}  // namespace
#else
namespace {
int openDiversion()
{
    return openNull();
}
}  // namespace
#endif

std::FILE* divertStandardError()
{
    std::fflush(stderr);
    const int original = duplicate(2);
    if (original < 0)
        return nullptr;
    const int null = openDiversion();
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
    reportSanitizersTo(original);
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
