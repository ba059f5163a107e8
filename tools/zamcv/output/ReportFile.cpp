// ReportFile: the page rendered in memory, then written as one staged file.
#include "output/ReportFile.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"

#include <sstream>

namespace zamcv {

namespace {

const std::string& checkedName(const std::string& path)
{
    if (lowerExtension(path) != ".html")
        throw UserError(path, "the report must end in .html");
    return path;
}

}  // namespace

ReportFile::ReportFile(const std::string& path, const Paths& inputs)
    : m_file(checkedName(path), inputs)
{
}

void ReportFile::write(const report::RunReport& run)
{
    std::ostringstream page;
    report::writeHtml(page, run);
    m_file.write(page.str());
    m_file.finish();
}

}  // namespace zamcv
