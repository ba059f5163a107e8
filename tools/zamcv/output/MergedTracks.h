// MergedTracks: the one tracks file of a run over many inputs, every input's
// rows with the input column first. Each input writes its rows into a part of
// its own in the file's staging folder while it runs; finish() joins the parts
// of the inputs done, in the order the inputs were given, and puts the file in
// place. Destroyed before, it leaves nothing.
#pragma once

#include "output/StagedFile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zamcv {

class MergedTracks
{
public:
    // Throws UserError as TracksFile does, before anything is written.
    MergedTracks(const std::string& path, const Paths& inputs);

    // Where the input at `index` writes its rows: a tracks file's name.
    std::string partOf(std::size_t index) const;
    // Joins the parts of the inputs at `indices`, in that order; a CSV file
    // keeps the first part's header line only.
    void finish(const std::vector<std::size_t>& indices);

private:
    bool m_csv;
    std::string m_extension;
    StagedFile m_file;
};

}  // namespace zamcv
