// The library loads and unloads cleanly, and its exports are reachable by
// their decorated names; convert and cvPoint are one function.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

struct Library
{
    Library() : handle(dlopen(ZAM_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    void* symbol(const char* name) const { return dlsym(handle, name); }
    void* handle;
};

TEST(ExportTable, LoadsAndUnloadsWithNoCallInBetween)
{
    for (int round = 0; round < 3; ++round) {
        void* handle = dlopen(ZAM_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        EXPECT_EQ(dlclose(handle), 0) << dlerror();
    }
}

TEST(ExportTable, ConvertAndCvPointResolveToOneAddress)
{
    const Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    void* convert = library.symbol("_Z7convertRK11Tmpl2DPointIfE");
    void* cvPoint = library.symbol("_Z7cvPointRK11Tmpl2DPointIfE");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert, cvPoint);
}

TEST(ExportTable, HelpersOfTheContainersStayHidden)
{
    const Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    // The templates are inline in the callers' code; the library exports none
    // of their members.
    EXPECT_EQ(library.symbol("_ZN11CZamArrBaseI11Tmpl2DPointIfEE9GetBufferEv"), nullptr);
}

}  // namespace
