// Platform: the few operating-system calls that neither the C++ standard nor
// std::filesystem offers, each behind one small function so that the tool
// builds for both POSIX and Windows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zamcv::platform {

// Sets an environment variable of this process unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the
// null device for reading only: a later open cannot take its number, reads
// see the end, and writes fail as they would on the closed descriptor.
void openClosedStandardDescriptors();

// Points the process's standard error at the null device, so that messages the
// libraries print themselves go nowhere, and returns a stream on the original
// standard error for the tool's own messages. Null when it cannot.
std::FILE* divertStandardError();

// Creates the file `path` holding `marker` and keeps an exclusive lock on it
// (flock; LockFileEx on Windows) for this process until `releaseLock`, or the
// process's end, however it ends; -1 when it cannot.
int createLockedFile(const std::filesystem::path& path, const char* marker);
void releaseLock(int lock);
// Empties the locked file, then releases it: no later look takes it for the
// lock of a run that is gone.
void disownLock(int lock);

// Whether `path` is a file holding `marker` that no process holds locked:
// its holder is gone.
bool isAbandonedLock(const std::filesystem::path& path, const char* marker);

// Gives `file` the owner and group of `like` when this process runs as root,
// which would otherwise own what it writes over a user's file.
void keepOwner(const char* file, const char* like);

// The identity of an existing file, the same for every name it has (hard
// and symbolic links): its device and number ("2049:1234"), its volume and
// index on Windows. Nothing when it does not exist or cannot be examined.
std::optional<std::string> fileIdentity(const std::filesystem::path& path);

// Whether the process's address space is limited (ulimit -v): threads' stacks
// then compete with the images for it.
bool addressSpaceLimited();

// The descriptor a stream writes to.
int descriptorOf(std::FILE* stream);

// Whether the stream writes to a terminal.
bool isTerminal(std::FILE* stream);

// The program's arguments after its name, as UTF-8 (on Windows, taken from
// the UTF-16 command line rather than from argv's ANSI code page).
std::vector<std::string> arguments(int argc, char** argv);

// The name under which the C runtime's narrow calls (fopen, and so OpenCV's
// file names) open `path`: on Windows the ANSI name when the code page holds
// every character, else the short name; empty when there is none.
std::string narrowName(const std::filesystem::path& path);

// std::fopen for a path as the system names it (wide characters on Windows).
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Writes UTF-8 text to the stream so that a console shows it: on a Windows
// console as UTF-16, elsewhere as the bytes themselves. False on failure.
bool writeText(std::FILE* stream, const std::string& utf8);

// Whether the stream is a Windows console, which takes text through
// writeText only.
bool isConsole(std::FILE* stream);

// Turns on the terminal's escape sequences for the stream where the system
// needs that (a Windows console); whether it takes them.
bool enableEscapeSequences(std::FILE* stream);

// Calls `stop` when the console asks the process to end otherwise than by
// Ctrl-C (Ctrl+Break, the console closed, logoff, shutdown); for the console
// closing it then waits, so the run can roll back before the process ends.
// Nothing where there is no such console.
void onConsoleStop(void (*stop)());

}  // namespace zamcv::platform
