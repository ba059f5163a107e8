// FileLock: a file that a process holds locked while it lives, so that
// another process can tell whether its holder is gone (flock; LockFileEx on
// Windows).
#pragma once

#include <filesystem>

namespace zamcv::platform {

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

}  // namespace zamcv::platform
