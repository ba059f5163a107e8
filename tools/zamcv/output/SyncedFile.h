// SyncedFile: an output file written with every write checked, then flushed
// and synced to disk, so that no failed write (no space, the file-size limit,
// an I/O error) passes as success. Errors name the output the user gave.
//
//   SyncedFile file(staging.folder() / "tracks.csv", "tracks.csv");
//   file.write(row.data(), row.size());
//   file.close();  // throws UserError "tracks.csv: cannot be written: No space left on device"
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zamcv {

class SyncedFile
{
public:
    // Creates `path`; `name` is the output it stands for in errors.
    SyncedFile(const std::filesystem::path& path, std::string name);
    SyncedFile(const SyncedFile&) = delete;
    SyncedFile& operator=(const SyncedFile&) = delete;
    // Closes a file not closed as it stands; the caller removes it.
    ~SyncedFile();

    void write(const void* data, std::size_t size);
    // Flushes, syncs and closes the file; throws UserError when any of it fails.
    void close();

private:
    [[noreturn]] void fail(int error) const;

    std::FILE* m_file;
    std::string m_name;
};

// Writes `bytes` as the whole file `path`, synced; throws as SyncedFile does.
void writeSyncedFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                     const std::string& name);
// Syncs a file written and closed by someone else (a video library).
void syncClosedFile(const std::filesystem::path& path, const std::string& name);
// Syncs a folder's entries, so that a file renamed into it stays there after a
// crash; throws UserError naming `name`. Windows has no such call: a no-op there.
void syncFolder(const std::filesystem::path& folder, const std::string& name);

}  // namespace zamcv
