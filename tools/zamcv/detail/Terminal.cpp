// Terminal: POSIX and Windows versions of the calls Terminal.h names.
#include "detail/Terminal.h"

#ifdef _WIN32
#include "detail/WindowsText.h"

#include <fcntl.h>
#include <io.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>
#endif

namespace zamcv::platform {

#ifdef _WIN32
namespace {

// The console the stream writes to, or null when it is redirected.
HANDLE consoleOf(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails on a file or pipe, so its success is what marks a console.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace
#endif

bool writeText(std::FILE* stream, const std::string& utf8)
{
#ifdef _WIN32
    if (const HANDLE console = consoleOf(stream)) {
        // WriteConsoleW bypasses the stream's buffer: text still held there must go out first, or
        // it would appear after this.
        std::fflush(stream);
        const std::wstring wide = wideOf(utf8);
        DWORD written = 0;
        return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
#endif
    // With an element size of 1 the result counts bytes: 3 of 5 written gives false, and empty
    // text gives true (0 == 0).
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
    // SetConsoleMode replaces the whole mode, so the flag is added to the bits just read: 0x0003
    // becomes 0x0007.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    // True for a redirected stream too; isTerminal tells those apart.
    return true;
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

void setBinaryMode([[maybe_unused]] std::FILE* stream)
{
#ifdef _WIN32
    // Text buffered so far is written out under the old mode, before the switch.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
#endif
}

bool isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    // _isatty gives some nonzero value, not always 1, and does so for any character device, so
    // this can hold where isConsole does not.
    return _isatty(descriptorOf(stream)) != 0;
#else
    return isatty(descriptorOf(stream)) == 1;
#endif
}

}  // namespace zamcv::platform
