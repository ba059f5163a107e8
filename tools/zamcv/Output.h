// Output: where annotated pictures are written (an image file, a folder of
// every frame, or a video). Every output path is checked before any work, and
// written under a temporary name beside it, then moved into place once
// complete: a file that was there is replaced only by a whole new one, and a
// run that fails or is stopped leaves nothing.
#pragma once

#include <ZamOpenCVTools.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zamcv {

typedef std::vector<std::filesystem::path> Paths;

// The folder that `path` lies in: "." for a bare name.
std::filesystem::path parentOf(const std::filesystem::path& path);

// Renames `from` to `to`, replacing a file there; throws InputError naming `to`
// when it cannot.
void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// A folder of the run's own beside an output, where the output is written
// before it is moved into place; removed with what it holds unless it was
// itself moved into place.
class Staging
{
public:
    // Creates the folder inside `parent`; throws InputError when it cannot.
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

// Checks a file that a run will write, before any work: its folder exists, it
// is not one of `inputs`, and a file already there could be written over.
// Throws InputError naming it.
void checkOutputFile(const std::filesystem::path& path, const Paths& inputs);

// One image file, for zamcv corners and match.
class ImageOutput
{
public:
    // Checks `path` against `inputs`; throws InputError, before anything is written.
    ImageOutput(const std::string& path, const Paths& inputs);
    void write(const CZamImg8u& image);

private:
    std::filesystem::path m_path;
    Staging m_staging;
};

class FrameOutput
{
public:
    virtual ~FrameOutput() = default;
    virtual void add(const CZamImg8u& frame) = 0;
    // Moves the output into place. An output destroyed before this leaves nothing.
    virtual void finish() = 0;
};

// The output that `path` names: a video for .avi or .mp4, a folder for an
// existing folder or a name without extension, otherwise an image file of the
// last frame. Throws InputError, before writing anything, for a path that
// cannot be written, is an input, or is a folder that holds an input.
std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             double framesPerSecond);

}  // namespace zamcv
