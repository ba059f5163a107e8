// MergedTracks: per-input parts in the staging folder, joined in input order.
#include "output/MergedTracks.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/Output.h"

#include <array>
#include <fstream>
#include <limits>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

const char* const partsFolder = "inputs";

std::string checkedExtension(const std::string& path)
{
    const std::string extension = lowerExtension(pathOf(path));
    if (extension != ".csv" && extension != ".jsonl")
        throw UserError(path, "the tracks file must end in .csv or .jsonl");
    return extension;
}

}  // namespace

// Members initialise in declaration order, so checkedExtension() rejects a bad name before m_file
// is constructed.
MergedTracks::MergedTracks(const std::string& path, const Paths& inputs)
    : m_csv(checkedExtension(path) == ".csv"),
      m_extension(lowerExtension(pathOf(path))),
      m_file(path, inputs)
{
    const fs::path parts = m_file.folder() / partsFolder;
    std::error_code error;
    if (!fs::create_directory(parts, error))
        throw UserError(path, "cannot be staged: " + error.message());
}

// Index 3 of a .csv output gives inputs/3.csv in the staging folder. finish() rebuilds the name
// from the index, so a part must be written under the index later passed there.
std::string MergedTracks::partOf(std::size_t index) const
{
    return textOf(m_file.folder() / partsFolder / (std::to_string(index) + m_extension));
}

void MergedTracks::finish(const std::vector<std::size_t>& indices)
{
    std::array<char, 1 << 16> buffer;
    bool first = true;
    for (const std::size_t index : indices) {
        std::ifstream part(pathOf(partOf(index)), std::ios::binary);
        if (!part)
            throw UserError(partOf(index), "cannot be read back");
        // Drops everything through the first newline, however long that line is; a .jsonl part is
        // copied whole.
        if (m_csv && !first)
            part.ignore(std::numeric_limits<std::streamsize>::max(), '\n');  // the header
        first = false;
        // A short last read fails, yet gcount() still counts its bytes: 100000 bytes come as
        // 65536, then 34464, and the next read gives 0 and ends the loop.
        while (part.read(buffer.data(), buffer.size()) || part.gcount() > 0)
            m_file.write(std::string(buffer.data(), static_cast<std::size_t>(part.gcount())));
    }
    m_file.finish();
}

}  // namespace zamcv
