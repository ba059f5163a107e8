// Staging: where an output is written before it is complete. Each output is
// checked before any work, written into a folder of the run's own beside it
// and renamed into place: a file that was there is replaced
// only by a whole new one, and a run that fails or is stopped leaves nothing.
#include "output/Staging.h"

#include "detail/FileLock.h"
#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/SyncedFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// An existing file may be replaced only when this user could write it.
void checkReplaceable(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return;
    if (!fs::is_regular_file(status))
        throw UserError(textOf(path), "exists and is not a regular file; choose another output");
    std::FILE* file = platform::openFile(path, "r+b");
    if (!file)
        throw UserError(textOf(path), "exists and cannot be written over");
    std::fclose(file);
}

void checkNotInput(const fs::path& path, const Paths& inputs)
{
    std::error_code error;
    for (const fs::path& input : inputs)
        if (fs::equivalent(path, input, error))
            throw UserError(textOf(path), "is an input file; choose another output");
}

std::string randomSuffix()
{
    thread_local std::mt19937 random{std::random_device{}()};  // inputs are staged side by side
    return std::to_string(random() % 1000000000u);
}

// A file that replaces an earlier one takes its permissions, owner and group,
// as writing over it would have kept them: a private output stays private,
// and a user's file stays the user's when root replaces it.
void keepPermissions(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const fs::file_status earlier = fs::status(to, error);
    if (!error && fs::is_regular_file(earlier) && fs::is_regular_file(from, error)) {
        platform::keepOwner(from.string().c_str(), to.string().c_str());
        fs::permissions(from, earlier.permissions(), error);
    }
}

const char* const stagingPrefix = ".zamcv-";
const char* const lockFileName = "zamcv.lock";
const char* const lockMarker = "zamcv staging folder\n";

// Whether `name` is that of a staging folder: the prefix, then digits.
bool isStagingName(const std::string& name)
{
    const std::size_t prefix = std::strlen(stagingPrefix);
    return name.size() > prefix && name.compare(0, prefix, stagingPrefix) == 0 &&
           std::all_of(name.begin() + static_cast<long>(prefix), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Removes the staging folders in `parent` that runs killed before they could
// remove them: a folder (not a link) of our name whose lock file holds our
// marker and is locked by no process.
void removeAbandonedStaging(const fs::path& parent)
{
    std::error_code error;
    for (const fs::path& entry : platform::folderEntries(parent, error)) {
        const fs::path lock = entry / lockFileName;
        if (isStagingName(entry.filename().string()) &&
            fs::is_directory(fs::symlink_status(entry, error)) &&
            fs::is_regular_file(fs::symlink_status(lock, error)) &&
            platform::isAbandonedLock(lock, lockMarker))
            platform::removeTree(entry);
    }
}
}  // namespace

fs::path parentOf(const fs::path& path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

fs::path linkTarget(const fs::path& path)
{
    fs::path target = path;
    std::error_code error;
    // As many links as Linux follows; a longer chain fails when written.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++links) {
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : parentOf(target) / next;
    }
    return target;
}

void moveIntoPlace(const fs::path& from, const fs::path& to)
{
    keepPermissions(from, to);
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw UserError(textOf(to), "cannot be put in place: " + error.message());
    syncFolder(parentOf(to), textOf(to));
}

Staging::Staging(const fs::path& parent, const fs::path& output)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = parent / (stagingPrefix + randomSuffix());
        std::error_code error;
        if (fs::create_directory(folder, error)) {
            m_folder = folder;
            m_lock = platform::createLockedFile(folder / lockFileName, lockMarker);
            removeAbandonedStaging(parent);
            return;
        }
        if (error)
            throw UserError(textOf(output),
                            "cannot be written in " + textOf(parent) + ": " + error.message());
    }
    throw UserError(textOf(output), "no temporary name is free in " + textOf(parent));
}

Staging::~Staging()
{
    platform::releaseLock(m_lock);
    if (!m_moved)
        platform::removeTree(m_folder);
}

void Staging::moveTo(const fs::path& target)
{
    // The lock is let go first, so that no file stays open in a folder being
    // renamed (Windows may refuse that), and emptied before, so that no other
    // run takes the folder for a killed run's meanwhile.
    platform::disownLock(m_lock);
    m_lock = -1;
    std::error_code error;
    fs::remove(m_folder / lockFileName, error);
    moveIntoPlace(m_folder, target);
    m_moved = true;
}

void checkParentExists(const fs::path& path)
{
    std::error_code error;
    const fs::path parent = parentOf(path);
    if (!fs::is_directory(parent, error))
        throw UserError(textOf(path), "its folder " + textOf(parent) + " does not exist");
}

void checkNameFits(const fs::path& path)
{
    std::error_code error;
    static_cast<void>(fs::symlink_status(linkTarget(path), error));
    if (error == std::errc::filename_too_long)
        throw UserError(textOf(path), "cannot be written: " + error.message());
}

void checkOutputFile(const fs::path& path, const Paths& inputs)
{
    checkParentExists(path);
    checkNameFits(path);
    checkNotInput(path, inputs);
    checkReplaceable(path);
}

}  // namespace zamcv
