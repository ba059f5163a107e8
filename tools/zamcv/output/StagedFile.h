// StagedFile: a text output written into the run's staging folder beside it
// (beside a symbolic link's target) and put in place by finish(), every write
// checked, so that a failed or stopped run leaves an earlier file as it was
// and nothing new.
#pragma once

#include "output/Staging.h"
#include "output/SyncedFile.h"

#include <filesystem>
#include <string>

namespace zamcv {

class StagedFile
{
public:
    // Throws UserError, before anything is written, for a folder or a file
    // that cannot be written as an output (see checkOutputFile).
    StagedFile(const std::string& path, const Paths& inputs);

    // The run's own folder the file is written in, for the parts it is made of.
    const std::filesystem::path& folder() const { return m_staging.folder(); }
    void write(const std::string& text) { m_file.write(text.data(), text.size()); }
    // Closes the file and moves it to its path; throws UserError when either fails.
    void finish();

private:
    std::filesystem::path m_path;
    Staging m_staging;
    SyncedFile m_file;  // declared last: closed before the staging folder goes
};

}  // namespace zamcv
