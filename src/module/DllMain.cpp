// The Windows entry point: the module has no start-up or shut-down work, so
// every notification succeeds. Elsewhere nothing runs at load.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
