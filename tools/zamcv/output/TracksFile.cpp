// TracksFile: rows written as they come into the run's staging folder, then
// moved into place, so that a failed or stopped run leaves an earlier file as
// it was and nothing new.
#include "output/TracksFile.h"

#include "cli/UserError.h"
#include "detail/Utf8Path.h"

#include <array>
#include <cstdio>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// By PointState.
const char* const stateNames[] = {"new", "tracked", "lost"};

bool isJsonLines(const fs::path& path)
{
    return path.extension() == ".jsonl";
}

// The path, checked: a tracks file name, of a file that may be written.
fs::path checkedPath(const std::string& path, const Paths& inputs)
{
    const fs::path name = pathOf(path);
    if (name.extension() != ".csv" && !isJsonLines(name))
        throw UserError(path, "the tracks file must end in .csv or .jsonl");
    std::error_code error;
    if (fs::is_directory(name, error))
        throw UserError(path, "is a folder; the tracks file must be a file");
    checkOutputFile(name, inputs);
    return name;
}

}  // namespace

TracksFile::TracksFile(const std::string& path, const Paths& inputs)
    : m_path(checkedPath(path, inputs)),
      m_json(isJsonLines(m_path)),
      m_staging(parentOf(m_path), m_path)
{
    m_file.open(m_staging.folder() / m_path.filename(), std::ios::binary);
    if (!m_file)
        throw UserError(path, "cannot be written");
    if (!m_json)
        m_file << "id,frame,x,y,state\n";
}

void TracksFile::add(int frame, const FramePoints& points)
{
    const char* format = m_json
        ? "{\"id\": %lld, \"frame\": %d, \"x\": %.9g, \"y\": %.9g, \"state\": \"%s\"}\n"
        : "%lld,%d,%.9g,%.9g,%s\n";
    std::array<char, 160> line;
    for (const PointRecord& point : points) {
        const int length = std::snprintf(
            line.data(), line.size(), format, static_cast<long long>(point.id), frame,
            static_cast<double>(point.at.x), static_cast<double>(point.at.y),
            stateNames[static_cast<int>(point.state)]);
        m_file.write(line.data(), length);
    }
}

void TracksFile::finish()
{
    m_file.close();
    if (!m_file)
        throw UserError(textOf(m_path), "cannot be written");
    moveIntoPlace(m_staging.folder() / m_path.filename(), m_path);
}

}  // namespace zamcv
