// Json: the pieces of zamcv's JSON output. Strings are always valid UTF-8 JSON,
// whatever bytes a file name holds, and numbers are written so that a float
// reads back exactly.
#pragma once

#include <string>
#include <vector>

namespace zamcv {

// The version every JSON document of zamcv carries; raised when a field
// changes meaning or goes away.
const int jsonVersion = 1;

// `text` as a quoted JSON string. Valid UTF-8 is kept as it is; each byte that
// is not part of valid UTF-8 becomes \udc80 ... \udcff (the byte plus 0xdc00),
// the convention by which Python's os.fsencode gives the original bytes back.
std::string jsonString(const std::string& text);

// A number with 9 significant digits (%.9g), enough to round-trip a float;
// null for a value that is not finite, which JSON has no number for.
std::string jsonNumber(double value);

std::string jsonStrings(const std::vector<std::string>& texts);
std::string jsonIntegers(const std::vector<int>& numbers);

// One JSON object, built field by field in the order given.
class JsonObject
{
public:
    JsonObject& add(const char* name, const std::string& text);
    JsonObject& add(const char* name, const char* text) { return add(name, std::string(text)); }
    JsonObject& add(const char* name, long long number);
    JsonObject& add(const char* name, int number)
    {
        return add(name, static_cast<long long>(number));
    }
    JsonObject& add(const char* name, double number);
    JsonObject& add(const char* name, bool value);
    // A value that is already JSON text: an array, an object or null.
    JsonObject& addJson(const char* name, const std::string& json);

    std::string text() const { return m_text.empty() ? "{}" : m_text + "}"; }

private:
    std::string m_text;
};

}  // namespace zamcv
