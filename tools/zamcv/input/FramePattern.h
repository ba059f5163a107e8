// FramePattern: a printf-style frame pattern (frame_%04d.png) parsed by the
// tool itself and expanded into the files it names, each checked to be a
// regular file before anything opens it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

// One integer conversion between two literal parts: "img%03d.png" is
// {"img", 3, '0', ".png"}. "%%" stands for a literal '%'.
struct FramePattern
{
    std::string prefix;
    int width = 0;   // least number of digits, 0 for none
    char pad = ' ';  // '0' with a 0 flag, as printf pads
    std::string suffix;

    // The pattern of `text`: one %d, %u or %i, with an optional 0 flag and
    // width of up to 3 digits; nothing for any other text.
    static std::optional<FramePattern> parse(const std::string& text);
    // The file name of frame `index`.
    std::string name(long long index) const;
};

// The files of `pattern`, numbered on from `start`, or, without it, from the
// first of 0 to 4 that exists, for as long as files exist (as ffmpeg's image
// reader finds them). Throws UserError when the text is no pattern, when no
// first file exists, or when a file it names is not a regular file.
std::vector<std::filesystem::path> framesOfPattern(const std::string& pattern,
                                                   std::optional<int> start);

}  // namespace zamcv
