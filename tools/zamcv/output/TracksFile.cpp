// TracksFile: rows written as they come into the run's staging folder, then
// moved into place, so that a failed or stopped run leaves an earlier file as
// it was and nothing new.
#include "output/TracksFile.h"

#include "cli/UserError.h"
#include "detail/Utf8Path.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// By PointState.
const char* const stateNames[] = {"new", "tracked", "lost", "left"};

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
      m_staging(parentOf(linkTarget(m_path)), m_path),
      m_file(m_staging.folder() / m_path.filename(), path)
{
    if (!m_json) {
        const std::string header = "id,frame,x,y,state,fb_error\n";
        m_file.write(header.data(), header.size());
    }
}

void TracksFile::add(int frame, const FramePoints& points)
{
    const char* format = m_json
        ? "{\"id\": %lld, \"frame\": %d, \"x\": %.9g, \"y\": %.9g, \"state\": \"%s\", "
          "\"fb_error\": %s}\n"
        : "%lld,%d,%.9g,%.9g,%s,%s\n";
    std::array<char, 32> fbError;
    std::array<char, 192> line;
    for (const PointRecord& point : points) {
        // Empty (null in JSON) where it was not measured.
        if (std::isnan(point.fbError))
            std::snprintf(fbError.data(), fbError.size(), "%s", m_json ? "null" : "");
        else
            std::snprintf(fbError.data(), fbError.size(), "%.9g",
                          static_cast<double>(point.fbError));
        const int length = std::snprintf(
            line.data(), line.size(), format, static_cast<long long>(point.id), frame,
            static_cast<double>(point.at.x), static_cast<double>(point.at.y),
            stateNames[static_cast<int>(point.state)], fbError.data());
        m_file.write(line.data(), static_cast<std::size_t>(length));
    }
}

void TracksFile::finish()
{
    m_file.close();
    moveIntoPlace(m_staging.folder() / m_path.filename(), linkTarget(m_path));
}

}  // namespace zamcv
