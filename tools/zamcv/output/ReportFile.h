// ReportFile: the --report page of zamcv track, checked before any work and
// written at the end as a staged file: synced, beside a link's target, and
// moved into place only when whole.
#pragma once

#include "output/StagedFile.h"

#include <RunReport.h>

#include <string>

namespace zamcv {

class ReportFile
{
public:
    // Throws UserError, before anything is written, for a name that does not
    // end in .html (in any case) or that cannot be written as an output.
    ReportFile(const std::string& path, const Paths& inputs);

    // Writes the page and moves it into place; throws UserError naming the
    // page and the reason when it cannot.
    void write(const report::RunReport& run);

private:
    StagedFile m_file;
};

}  // namespace zamcv
