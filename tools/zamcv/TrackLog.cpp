// TrackLog: rows written as they come to a temporary file, renamed at the end.
#include "TrackLog.h"

#include "InputError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of State in row, so the order must match its enumerators.
const char* const stateNames[] = {"new", "tracked", "lost"};

// The comparison is case-sensitive: "a.JSONL" does not count.
bool isJsonLines(const fs::path& path)
{
    return path.extension() == ".jsonl";
}

// A new file of a unique name beside `path`, open for writing, with the
// permissions a file created under `path` would get.
std::FILE* createTemporaryBeside(const fs::path& path, fs::path& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For tracks.csv in process 4711 the first name is .tracks.csv.4711-0.tmp. Being in the
        // same folder keeps the final rename within one file system.
        temporary = path.parent_path() / ("." + path.filename().string() + "." +
                                          std::to_string(getpid()) + "-" +
                                          std::to_string(attempt) + ".tmp");
        // O_EXCL makes the call fail with EEXIST when the name is taken, so no existing file is
        // opened; the loop then tries the next number. Other errors end the loop at once.
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            break;
        // On success the stream owns the descriptor and fclose closes it; on failure it must be
        // closed by hand.
        if (std::FILE* file = fdopen(descriptor, "w"))
            return file;
        close(descriptor);
        fs::remove(temporary);
        break;
    }
    throw InputError(path.string(), std::string("cannot be written: ") + std::strerror(errno));
}

}  // namespace

void TrackLog::checkName(const std::string& path)
{
    const fs::path name(path);
    if (name.extension() != ".csv" && !isJsonLines(name))
        throw InputError(path, "the tracks file must end in .csv or .jsonl");
    // With an error code the test does not throw, and a path that does not exist yet simply gives
    // false.
    std::error_code error;
    if (fs::is_directory(name, error))
        throw InputError(path, "is a folder; the tracks file must be a file");
}

TrackLog::TrackLog(const std::string& path) : m_path(path), m_json(isJsonLines(m_path))
{
    // Comes before the temporary file is created, so a refused name leaves nothing behind.
    checkName(path);
    m_file = createTemporaryBeside(m_path, m_temporary);
    if (!m_json)
        std::fputs("id,frame,x,y,state\n", m_file);
}

TrackLog::~TrackLog()
{
    // A null file means that finish has taken over; otherwise the rows are incomplete and the
    // temporary file is dropped. The error code overload keeps the destructor from throwing.
    if (!m_file)
        return;
    std::fclose(m_file);
    std::error_code error;
    fs::remove(m_temporary, error);
}

void TrackLog::row(TrackId id, int frame, const Tmpl2DPoint<float>& at, State state)
{
    // Both formats take the same five arguments in the same order, so one call serves either. Nine
    // significant digits are enough to read a float back exactly.
    const char* format = m_json
        ? "{\"id\": %lld, \"frame\": %d, \"x\": %.9g, \"y\": %.9g, \"state\": \"%s\"}\n"
        : "%lld,%d,%.9g,%.9g,%s\n";
    std::fprintf(m_file, format, static_cast<long long>(id), frame, static_cast<double>(at.x),
                 static_cast<double>(at.y), stateNames[static_cast<int>(state)]);
}

void TrackLog::add(int frame, const FrameResult& result)
{
    // Tracked and lost points come from one list in id order; merge them back.
    std::size_t t = 0, l = 0;
    while (t < result.trackedIds.size() || l < result.lostIds.size()) {
        // Takes the smaller id next, or whatever list is left when the other has run out: tracked
        // 1 and 4 with lost 2 gives rows 1, 2, 4. Both lists must be in ascending order.
        const bool trackedNext = l == result.lostIds.size() ||
                                 (t < result.trackedIds.size() &&
                                  result.trackedIds[t] < result.lostIds[l]);
        if (trackedNext) {
            row(result.trackedIds[t], frame, result.tracked.GetData()[t], State::tracked);
            ++t;
        } else {
            row(result.lostIds[l], frame, result.lost.GetData()[l], State::lost);
            ++l;
        }
    }
    for (std::size_t i = 0; i < result.foundIds.size(); ++i)
        row(result.foundIds[i], frame, result.found.GetData()[i], State::found);
}

// May be called once, and no row may be added afterwards, since the file is given up at the start.
void TrackLog::finish()
{
    std::FILE* file = m_file;
    // Cleared first so that the destructor leaves the file alone; the failure branches below
    // therefore remove the temporary file themselves.
    m_file = nullptr;
    // Read before fclose, after which the stream may not be touched. fclose writes out what is
    // still buffered, so it can fail even when every row seemed to succeed.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::error_code error;
        fs::remove(m_temporary, error);
        throw InputError(m_path.string(), "cannot be written");
    }
    std::error_code error;
    fs::rename(m_temporary, m_path, error);
    if (error) {
        fs::remove(m_temporary, error);
        throw InputError(m_path.string(), "cannot be written: " + error.message());
    }
}

}  // namespace zamcv
