// Staging: where an output is written before it is complete. Every output
// path is checked before any work, and written under a temporary name beside
// it, then moved into place once complete: a file that was there is replaced
// only by a whole new one, and a run that fails or is stopped leaves nothing.
#pragma once

#include <filesystem>
#include <vector>

namespace zamcv {

typedef std::vector<std::filesystem::path> Paths;

// The folder that `path` lies in: "." for a bare name.
std::filesystem::path parentOf(const std::filesystem::path& path);

// The file that writing `path` changes: the end of the chain of symbolic
// links that `path` starts, which may not exist yet; else `path` itself.
std::filesystem::path linkTarget(const std::filesystem::path& path);

// Renames `from` to `to`, replacing a file there, and syncs the folder of
// `to`; throws UserError naming `to` when it cannot.
void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// A folder of the run's own beside an output, where the output is written
// before it is moved into place; removed with what it holds unless it was
// itself moved into place. Its name is short, whatever the output's. The run
// holds a lock on a file inside it, so that a later run in the same folder
// knows the folders of runs that were killed, and removes them.
class Staging
{
public:
    // Creates the folder inside `parent`; throws UserError when it cannot.
    Staging(const std::filesystem::path& parent, const std::filesystem::path& output);
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging();

    const std::filesystem::path& folder() const { return m_folder; }
    // Renames the folder itself to `target`.
    void moveTo(const std::filesystem::path& target);

private:
    std::filesystem::path m_folder;
    int m_lock = -1;  // on lockFileName inside m_folder, while it is staging
    bool m_moved = false;
};

// Throws UserError naming `path` when the folder it lies in does not exist.
void checkParentExists(const std::filesystem::path& path);

// Throws UserError naming `path` when the file system cannot hold its name
// (a name over 255 bytes): the output is staged under a short name, and would
// fail only once complete, when it is put in place.
void checkNameFits(const std::filesystem::path& path);

// Checks a file that a run will write, before any work: its folder exists,
// its name fits, it is not one of `inputs`, and a file already there could be
// written over.
// Throws UserError naming it.
void checkOutputFile(const std::filesystem::path& path, const Paths& inputs);

}  // namespace zamcv
