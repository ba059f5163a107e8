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
            throw LoadFailure{"the program's own file is not known: " +
                              reasonOf(GetLastError())};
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
    throw LoadFailure{std::string("it has no function ") + entry + ": " +
                      reasonOf(GetLastError())};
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

ModuleFunction load(const fs::path& path, const char* entry)
{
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
