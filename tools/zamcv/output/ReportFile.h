// ReportFile: the --report page of zamcv track, checked before any work and
// written at the end under a temporary name beside it, then moved into place.
#pragma once

#include "output/Staging.h"

#include <RunReport.h>

#include <filesystem>
#include <string>

namespace zamcv {

class ReportFile
{
public:
    // Throws UserError, before anything is written, for a name that does not
    // end in .html or that cannot be written as an output.
    ReportFile(const std::string& path, const Paths& inputs);

    // Writes the page and moves it into place.
    void write(const report::RunReport& run);

private:
    std::filesystem::path m_path;
    Staging m_staging;
};

}  // namespace zamcv
