// Staging: where an output is written before it is complete. Each output is
// checked before any work, written into a folder of the run's own beside it
// and renamed into place: a file that was there is replaced
// only by a whole new one, and a run that fails or is stopped leaves nothing.
#include "output/Staging.h"

#include "cli/Platform.h"
#include "cli/UserError.h"
#include "detail/Utf8Path.h"

#include <cstdio>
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
    static std::mt19937 random{std::random_device{}()};
    return std::to_string(random() % 1000000000u);
}

// A file that replaces an earlier one takes its permissions, as writing over
// it would have kept them: a private output stays private.
void keepPermissions(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const fs::file_status earlier = fs::status(to, error);
    if (!error && fs::is_regular_file(earlier) && fs::is_regular_file(from, error))
        fs::permissions(from, earlier.permissions(), error);
}
}  // namespace

fs::path parentOf(const fs::path& path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

void moveIntoPlace(const fs::path& from, const fs::path& to)
{
    keepPermissions(from, to);
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw UserError(textOf(to), "cannot be put in place: " + error.message());
}

Staging::Staging(const fs::path& parent, const fs::path& output)
{
    const std::string stem = ".zamcv-" + textOf(output.filename()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = parent / pathOf(stem + randomSuffix());
        std::error_code error;
        if (fs::create_directory(folder, error)) {
            m_folder = folder;
            return;
        }
        if (error)
            throw UserError(textOf(output), "cannot be written in " + textOf(parent) + ": " +
                                                  error.message());
    }
    throw UserError(textOf(output), "no temporary name is free in " + textOf(parent));
}

Staging::~Staging()
{
    if (m_moved)
        return;
    std::error_code error;
    fs::remove_all(m_folder, error);
}

void Staging::moveTo(const fs::path& target)
{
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

void checkOutputFile(const fs::path& path, const Paths& inputs)
{
    checkParentExists(path);
    checkNotInput(path, inputs);
    checkReplaceable(path);
}

}  // namespace zamcv
