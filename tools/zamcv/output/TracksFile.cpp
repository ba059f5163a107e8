// TracksFile: rows written as they come into a staged file, or onto standard
// output.
#include "output/TracksFile.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/Json.h"
#include "output/StandardOutput.h"

#include <array>
#include <charconv>
#include <cmath>
#include <iostream>
#include <type_traits>

namespace zamcv {

namespace {

// By PointState.
const char* const stateNames[] = {"new", "tracked", "lost", "left"};

// The text of a row around its fields, in either format: at its start (before
// the input column), before each of id, frame, time, x, y, state, fb_error and
// score, and at its end; and a measure's text where it was not measured.
struct RowLayout
{
    const char* start;
    const char* before[8];
    const char* end;
    const char* missing;
};
const RowLayout csvRow = {"", {"", ",", ",", ",", ",", ",", ",", ","}, "\n", ""};
const RowLayout jsonRow = {"{",
                           {"\"id\": ", ", \"frame\": ", ", \"time\": ", ", \"x\": ", ", \"y\": ",
                            ", \"state\": \"", "\", \"fb_error\": ", ", \"score\": "},
                           "}\n",
                           "null"};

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

// A number as printf's %lld, %d or %.9g writes it (in the C locale, whatever
// the process's), without printf's cost, which a row's five numbers make
// count on the tracking thread.
template <typename Number>
void appendNumber(std::string& out, Number value)
{
    std::array<char, 32> digits;
    std::to_chars_result end;
    if constexpr (std::is_integral_v<Number>)
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    else
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                            std::chars_format::general, 9);
    out.append(digits.data(), end.ptr);
}

// A measure with 9 significant digits, or `missing` where it was not measured.
void appendMeasure(std::string& out, float value, const char* missing)
{
    if (std::isnan(value))
        out += missing;
    else
        appendNumber(out, static_cast<double>(value));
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
        write(header);
    }
}

void TracksFile::add(int frame, double time, const FramePoints& points)
{
    const RowLayout& row = m_json ? jsonRow : csvRow;
    m_rows.clear();
    for (const PointRecord& point : points) {
        m_rows += row.start;
        m_rows += m_input;
        m_rows += row.before[0];
        appendNumber(m_rows, static_cast<long long>(point.id));
        m_rows += row.before[1];
        appendNumber(m_rows, frame);
        m_rows += row.before[2];
        appendNumber(m_rows, time);
        m_rows += row.before[3];
        appendNumber(m_rows, static_cast<double>(point.at.x));
        m_rows += row.before[4];
        appendNumber(m_rows, static_cast<double>(point.at.y));
        m_rows += row.before[5];
        m_rows += stateNames[static_cast<int>(point.state)];
        m_rows += row.before[6];
        appendMeasure(m_rows, point.fbError, row.missing);
        m_rows += row.before[7];
        appendMeasure(m_rows, point.score, row.missing);
        m_rows += row.end;
    }
    write(m_rows);
}

void TracksFile::finish()
{
    if (m_file)
        m_file->finish();
    else
        finishStandardOutput();
}

void TracksFile::write(const std::string& rows)
{
    if (m_file)
        m_file->write(rows);
    else if (!std::cout.write(rows.data(), static_cast<std::streamsize>(rows.size())))
        finishStandardOutput();  // throws with the reason
}

}  // namespace zamcv
