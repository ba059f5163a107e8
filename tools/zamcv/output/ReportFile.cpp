// ReportFile: the page written whole into the staging folder, then renamed.
#include "output/ReportFile.h"

#include "cli/UserError.h"
#include "detail/Utf8Path.h"

#include <fstream>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

fs::path checkedPath(const std::string& path, const Paths& inputs)
{
    const fs::path name(path);
    if (name.extension() != ".html")
        throw UserError(path, "the report must end in .html");
    std::error_code error;
    if (fs::is_directory(name, error))
        throw UserError(path, "is a folder; the report must be a file");
    checkOutputFile(name, inputs);
    return name;
}

}  // namespace

ReportFile::ReportFile(const std::string& path, const Paths& inputs)
    : m_path(checkedPath(path, inputs)), m_staging(parentOf(m_path), m_path)
{
}

void ReportFile::write(const report::RunReport& run)
{
    const fs::path staged = m_staging.folder() / m_path.filename();
    std::ofstream page(staged, std::ios::binary);
    report::writeHtml(page, run);
    page.close();
    if (!page)
        throw UserError(textOf(m_path), "cannot be written");
    moveIntoPlace(staged, m_path);
}

}  // namespace zamcv
