// TracksFile: rows written as they come into a staged file, or onto standard
// output.
#include "output/TracksFile.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/Json.h"
#include "output/StandardOutput.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace zamcv {

namespace {

// By PointState.
const char* const stateNames[] = {"new", "tracked", "lost", "left"};

bool isJsonLines(const std::string& path)
{
    return lowerExtension(path) == ".jsonl";
}

std::unique_ptr<StagedFile> openFile(const TracksTarget& target, const Paths& inputs)
{
    if (target.standardOutput)
        return nullptr;
    if (lowerExtension(target.path) != ".csv" && !isJsonLines(target.path))
        throw UserError(target.path, "the tracks file must end in .csv or .jsonl");
    return std::make_unique<StagedFile>(target.path, inputs);
}

// A CSV field: in double quotes, those inside doubled, when it holds a comma,
// a quote or a line break.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// The input column's start of every row: "input," or "{"input": ..., ".
std::string inputField(const std::string& input, bool json)
{
    if (input.empty())
        return {};
    return json ? "\"input\": " + jsonString(input) + ", " : csvField(input) + ",";
}

}  // namespace

TracksFile::TracksFile(const TracksTarget& target, const Paths& inputs, const std::string& input)
    : m_json(target.standardOutput ? target.jsonLines : isJsonLines(target.path)),
      m_input(inputField(input, m_json)),
      m_file(openFile(target, inputs))
{
    if (!m_json) {
        const std::string header = (input.empty() ? "" : "input,") +
                                   std::string("id,frame,time,x,y,state,fb_error,score\n");
        write(header.data(), header.size());
    }
}

void TracksFile::add(int frame, double time, const FramePoints& points)
{
    const char* format =
        m_json ? "{%s\"id\": %lld, \"frame\": %d, \"time\": %.9g, \"x\": %.9g, \"y\": %.9g, "
                 "\"state\": \"%s\", \"fb_error\": %s, \"score\": %s}\n"
               : "%s%lld,%d,%.9g,%.9g,%.9g,%s,%s,%s\n";
    std::array<char, 32> fbError, score;
    std::vector<char> line(224 + m_input.size());
    for (const PointRecord& point : points) {
        measured(fbError, point.fbError);
        measured(score, point.score);
        const int length = std::snprintf(
            line.data(), line.size(), format, m_input.c_str(), static_cast<long long>(point.id),
            frame, time, static_cast<double>(point.at.x), static_cast<double>(point.at.y),
            stateNames[static_cast<int>(point.state)], fbError.data(), score.data());
        write(line.data(), static_cast<std::size_t>(length));
    }
}

void TracksFile::measured(std::array<char, 32>& text, float value) const
{
    // Empty (null in JSON) where it was not measured.
    if (std::isnan(value))
        std::snprintf(text.data(), text.size(), "%s", m_json ? "null" : "");
    else
        std::snprintf(text.data(), text.size(), "%.9g", static_cast<double>(value));
}

void TracksFile::finish()
{
    if (m_file)
        m_file->finish();
    else
        finishStandardOutput();
}

void TracksFile::write(const char* data, std::size_t size)
{
    if (m_file)
        m_file->write(std::string(data, size));
    else if (!std::cout.write(data, static_cast<std::streamsize>(size)))
        finishStandardOutput();  // throws with the reason
}

}  // namespace zamcv
