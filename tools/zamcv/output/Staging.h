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

// Renames `from` to `to`, replacing a file there, and syncs the folder of
// `to`; throws UserError naming `to` when it cannot.
void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// A folder of the run's own beside an output, where the output is written
// before it is moved into place; removed with what it holds unless it was
// itself moved into place.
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
    bool m_moved = false;
};

// Throws UserError naming `path` when the folder it lies in does not exist.
void checkParentExists(const std::filesystem::path& path);

// Checks a file that a run will write, before any work: its folder exists, it
// is not one of `inputs`, and a file already there could be written over.
// Throws UserError naming it.
void checkOutputFile(const std::filesystem::path& path, const Paths& inputs);

}  // namespace zamcv
