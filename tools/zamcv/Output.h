// Output: where annotated frames are written (an image of the last frame, a
// folder of every frame, or a video), leaving nothing behind on failure.
#pragma once

#include <ZamOpenCVTools.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zamcv {

typedef std::vector<std::filesystem::path> Paths;

class FrameOutput
{
public:
    virtual ~FrameOutput() = default;
    virtual void add(const CZamImg8u& frame) = 0;
    // Completes the output. An output destroyed before this removes what it wrote.
    virtual void finish() = 0;
};

// The output that `path` names: a video for .avi or .mp4, a folder for an
// existing folder or a name without extension, otherwise an image file of the
// type its extension names. Throws InputError, before writing anything, for a
// path that is one of `inputs` or an image type that cannot be written.
std::unique_ptr<FrameOutput> openFrameOutput(const std::string& path, const Paths& inputs,
                                             double framesPerSecond);

// Writes one annotated image to `path`; throws InputError when it cannot.
void writeImage(const std::string& path, const CZamImg8u& image, const Paths& inputs);

}  // namespace zamcv
