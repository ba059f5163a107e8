// Platform: POSIX and Windows versions of the calls Platform.h names.
#include "cli/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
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
#include <dlfcn.h>
#include <link.h>

#include <vector>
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
std::string utf8Of(const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wideOf(const std::string& utf8)
{
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

// The text in the ANSI code page; empty unless every character is in it.
std::string ansiOf(const std::wstring& wide)
{
    if (GetACP() == CP_UTF8)
        return utf8Of(wide);
    const int length = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                         nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, text.data(), size,
                        nullptr, &lossy);
    return lossy ? std::string() : text;
}

// The console the stream writes to, or null when it is redirected.
HANDLE consoleOf(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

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

bool writeText(std::FILE* stream, const std::string& utf8)
{
#ifdef _WIN32
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        const std::wstring wide = wideOf(utf8);
        DWORD written = 0;
        return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
#endif
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

bool isConsole([[maybe_unused]] std::FILE* stream)
{
#ifdef _WIN32
    return consoleOf(stream) != nullptr;
#else
    return false;
#endif
}

bool enableEscapeSequences([[maybe_unused]] std::FILE* stream)
{
#ifdef _WIN32
    const HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (!console || !GetConsoleMode(console, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return true;
#endif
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

int diverted = -1;        // where standard error goes: a file, read at a fatal report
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
int openDiversion() { return openNull(); }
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
