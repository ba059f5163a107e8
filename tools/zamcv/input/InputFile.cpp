// InputFile: the file checks on an input path, and a video told from an
// image by its first bytes.
#include "input/InputFile.h"

#include "codecs/ImageCodecs.h"
#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"

#include <fstream>
#include <string>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// Whether the file begins as a video container does: AVI, MP4/QuickTime,
// Matroska/WebM, MPEG program and transport streams, FLV, Ogg, ASF or Y4M. No
// image type that OpenCV reads begins so, so such a file is told from an
// image without loading the codecs; any other goes to OpenCV's own check.
bool startsAsVideo(const fs::path& path)
{
    std::string head(377, '\0');  // a transport stream's third packet begins at 376
    std::ifstream file(path, std::ios::binary);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    const auto holds = [&head](std::size_t at, const std::string& bytes) {
        return at + bytes.size() <= head.size() && head.compare(at, bytes.size(), bytes) == 0;
    };
    const bool quickTime = holds(4, "ftyp") || holds(4, "moov") || holds(4, "mdat") ||
                           holds(4, "wide") || holds(4, "free");
    const bool transportStream = holds(0, "\x47") && holds(188, "\x47") && holds(376, "\x47");
    return (holds(0, "RIFF") && holds(8, "AVI ")) || quickTime || holds(0, "\x1a\x45\xdf\xa3") ||
           holds(0, std::string("\0\0\x01\xba", 4)) || transportStream || holds(0, "FLV\x01") ||
           holds(0, "OggS") || holds(0, "\x30\x26\xb2\x75\x8e\x66\xcf\x11") ||
           holds(0, "YUV4MPEG2");
}

}  // namespace

fs::file_status statusOf(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        throw UserError(textOf(path), "no such file or folder");
    if (error)
        throw UserError(textOf(path), "cannot be read: " + error.message());
    return status;
}

void checkRegularFile(const fs::path& path)
{
    if (!fs::is_regular_file(statusOf(path)))
        throw UserError(textOf(path), "is not a regular file");
}

bool isImageFile(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error) || startsAsVideo(path))
        return false;
    // OpenCV opens the file by a narrow name to look at its first bytes.
    const std::string name = platform::narrowName(path);
    return !name.empty() && imageCodecs().canRead(name);
}

bool isVideoFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && startsAsVideo(path);
}

}  // namespace zamcv
