// Module: the module's path from the program's own place, and its loading with
// dlopen or LoadLibraryW.
#include "detail/Module.h"

#include "detail/LastWords.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#endif

#include <filesystem>
#include <system_error>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// Thrown when the module cannot be had, with the system's reason.
struct LoadFailure
{
    std::string reason;
};

#ifdef _WIN32
std::string reasonOf(DWORD error)
{
    return std::system_category().message(static_cast<int>(error));
}

fs::path programFile()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(name.size());
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
        if (length == 0)
            throw LoadFailure{"the program's own file is not known: " + reasonOf(GetLastError())};
        if (length < size)
            return name.substr(0, length);
        name.resize(name.size() * 2);  // cut short: a longer name
    }
}

ModuleFunction load(const fs::path& path, const char* entry)
{
    // The system shows no dialog over a DLL it cannot find: the reason goes
    // into the run's one line.
    DWORD errorMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &errorMode);
    const HMODULE module = LoadLibraryW(path.c_str());
    const DWORD error = GetLastError();
    SetThreadErrorMode(errorMode, nullptr);
    if (!module)
        throw LoadFailure{reasonOf(error)};
    if (const FARPROC function = GetProcAddress(module, entry))
        return reinterpret_cast<ModuleFunction>(function);
    throw LoadFailure{std::string("it has no function ") + entry + ": " + reasonOf(GetLastError())};
}
#else
// The loader's last error, without the module's path that it starts with.
std::string lastError(const fs::path& path)
{
    const char* error = dlerror();
    std::string reason = error ? error : "unknown error";
    const std::string prefix = path.string() + ": ";
    return reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
}

fs::path programFile()
{
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw LoadFailure{"the program's own file is not known: " + error.message()};
    return program;
}

// An open descriptor, closed with the object.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Whether `size` bytes at `offset` of `fd` were read into `into`.
bool readAt(int fd, void* into, std::size_t size, off_t offset)
{
    return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

// The end of the last segment that the loader maps from the module file, or
// 0 where the file is no ELF object of this system's class (dlopen then
// gives the reason).
off_t mappedEnd(int fd)
{
    ElfW(Ehdr) header{};
    if (!readAt(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return 0;
    off_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!readAt(fd, &segment, sizeof segment,
                    static_cast<off_t>(header.e_phoff + i * sizeof segment)))
            return 0;
        if (segment.p_type == PT_LOAD)
            end = std::max(end, static_cast<off_t>(segment.p_offset + segment.p_filesz));
    }
    return end;
}

// Throws LoadFailure unless `path` is a regular file holding every segment
// the loader maps from it: dlopen would wait for ever on a FIFO, and a
// segment cut short faults (SIGBUS) at its first use instead of failing.
void checkLoadable(const fs::path& path)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {
    };
    if (file.get() < 0)
        return;  // dlopen gives the reason, as for any module it cannot open
    if (::fstat(file.get(), &status) != 0)
        throw LoadFailure{std::strerror(errno)};
    if (!S_ISREG(status.st_mode))
        throw LoadFailure{"it is not a regular file"};
    const off_t needed = mappedEnd(file.get());
    if (status.st_size < needed)
        throw LoadFailure{"it is cut short (" + std::to_string(status.st_size) + " bytes of " +
                          std::to_string(needed) + ")"};
}

ModuleFunction load(const fs::path& path, const char* entry)
{
    checkLoadable(path);
    // Every symbol bound now: a module that cannot work fails here, not midway.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw LoadFailure{lastError(path)};
    if (void* function = dlsym(module, entry))
        return reinterpret_cast<ModuleFunction>(function);
    throw LoadFailure{lastError(path)};
}
#endif

}  // namespace

ModuleFunction moduleFunction(const std::string& file, const char* entry)
{
    fs::path path = pathOf(ZAMCV_MODULE_DIR) / pathOf(file);
    try {
        path = (programFile().parent_path() / path).lexically_normal();
        const UncatchableStep loading(UserError(textOf(path), "cannot be loaded").what());
        return load(path, entry);
    } catch (const LoadFailure& failure) {
        throw UserError(textOf(path), "cannot be loaded: " + failure.reason);
    }
}

}  // namespace zamcv
