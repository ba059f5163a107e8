// The library loads and unloads cleanly in a process that does not link it (on
// Windows its entry point answers every notification), and its exports are
// reachable by their decorated names; convert and cvPoint are one function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The platform's loader: LoadLibrary, GetProcAddress and FreeLibrary on
// Windows, dlopen, dlsym and dlclose elsewhere.
#if defined(_WIN32)
typedef HMODULE Handle;

Handle load() { return LoadLibraryA(ZAM_LIBRARY_FILE); }
bool unload(Handle handle) { return FreeLibrary(handle) != 0; }
bool isLoaded() { return GetModuleHandleA(ZAM_LIBRARY_FILE) != nullptr; }
std::string loaderError() { return "error " + std::to_string(GetLastError()); }

void* symbolOf(Handle handle, const char* name)
{
    const FARPROC function = GetProcAddress(handle, name);
    void* symbol = nullptr;
    std::memcpy(&symbol, &function, sizeof symbol);
    return symbol;
}
#else
typedef void* Handle;

Handle load() { return dlopen(ZAM_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL); }
bool unload(Handle handle) { return dlclose(handle) == 0; }
std::string loaderError()
{
    const char* error = dlerror();
    return error ? error : "";
}
void* symbolOf(Handle handle, const char* name) { return dlsym(handle, name); }

bool isLoaded()
{
    Handle handle = dlopen(ZAM_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
#endif

struct Library
{
    Library() : handle(load()) {}
    ~Library()
    {
        if (handle)
            unload(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    void* symbol(const char* name) const { return symbolOf(handle, name); }
    Handle handle;
};

TEST(ExportTable, LoadsAndUnloadsWithNoCallInBetween)
{
    for (int round = 0; round < 3; ++round) {
        Handle handle = load();
        ASSERT_NE(handle, nullptr) << loaderError();
        EXPECT_TRUE(isLoaded());
        EXPECT_TRUE(unload(handle)) << loaderError();
        EXPECT_FALSE(isLoaded()) << "round " << round;
    }
}

TEST(ExportTable, StaysLoadedWhileThreadsStartAndEnd)
{
    // On Windows each thread's start and end reach the entry point.
    const Library library;
    ASSERT_NE(library.handle, nullptr) << loaderError();
    for (int i = 0; i < 4; ++i)
        std::thread([] {}).join();
    EXPECT_TRUE(isLoaded());
    EXPECT_NE(library.symbol("_Z7convertRK11Tmpl2DPointIfE"), nullptr);
}

TEST(ExportTable, ConvertAndCvPointResolveToOneAddress)
{
    const Library library;
    ASSERT_NE(library.handle, nullptr) << loaderError();
    void* convert = library.symbol("_Z7convertRK11Tmpl2DPointIfE");
    void* cvPoint = library.symbol("_Z7cvPointRK11Tmpl2DPointIfE");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert, cvPoint);
}

TEST(ExportTable, HelpersOfTheContainersStayHidden)
{
    const Library library;
    ASSERT_NE(library.handle, nullptr) << loaderError();
    // The templates are inline in the callers' code; the library exports none
    // of their members.
    EXPECT_EQ(library.symbol("_ZN11CZamArrBaseI11Tmpl2DPointIfEE9GetBufferEv"), nullptr);
}

}  // namespace
