// StagedFile: the checks of a file output, and its staged writing.
#include "output/StagedFile.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"

namespace zamcv {

namespace fs = std::filesystem;

namespace {

fs::path checkedPath(const std::string& path, const Paths& inputs)
{
    const fs::path name = pathOf(path);
    std::error_code error;
    if (fs::is_directory(name, error))
        throw UserError(path, "is a folder; name a file");
    checkOutputFile(name, inputs);
    return name;
}

}  // namespace

// The path is checked before the staging folder is created, and the folder exists before the file
// in it is opened; the members' declaration order keeps this sequence.
StagedFile::StagedFile(const std::string& path, const Paths& inputs)
    : m_path(checkedPath(path, inputs)),
      m_staging(parentOf(linkTarget(m_path)), m_path),
      m_file(m_staging.folder() / m_path.filename(), path)
{
}

void StagedFile::finish()
{
    // Closed before the move, so that an error in closing throws while the earlier file is still
    // in place.
    m_file.close();
    moveIntoPlace(m_staging.folder() / m_path.filename(), linkTarget(m_path));
}

}  // namespace zamcv
