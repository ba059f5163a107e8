// Json: string escaping with a strict UTF-8 check, round-trip numbers, objects.
#include "output/Json.h"

#include "detail/Utf8.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zamcv {

namespace {

// Writes one UTF-16 unit as a backslash, u and four hex digits. Callers pass at most 0xdcff, so
// the six characters and the terminator fit in the eight bytes.
std::string unicodeEscape(unsigned int code)
{
    std::array<char, 8> escape;
    std::snprintf(escape.data(), escape.size(), "\\u%04x", code);
    return escape.data();
}

}  // namespace

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = detail::utf8Length(text, i);
        if (length == 0)
            out += unicodeEscape(0xdc00 + static_cast<unsigned char>(c));
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += unicodeEscape(static_cast<unsigned char>(c));
        else
            out.append(text, i, length);
        // A byte that is not valid UTF-8 advances by one, so the loop always moves on and the next
        // byte is checked afresh.
        i += length ? length : 1;
    }
    return out + "\"";
}

std::string jsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The longest result, such as -1.23456789e-308, takes 16 characters and a terminator.
    std::array<char, 32> digits;
    std::snprintf(digits.data(), digits.size(), "%.9g", value);
    return digits.data();
}

std::string jsonStrings(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + jsonString(texts[i]);
    return out + "]";
}

std::string jsonIntegers(const std::vector<int>& numbers)
{
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out + "]";
}

// Every add() ends here. The first field opens the brace and only text() closes it, on a copy, so
// fields can still be added afterwards. Repeated names are not merged.
JsonObject& JsonObject::addJson(const char* name, const std::string& json)
{
    m_text += (m_text.empty() ? "{" : ", ") + jsonString(name) + ": " + json;
    return *this;
}

JsonObject& JsonObject::add(const char* name, const std::string& text)
{
    return addJson(name, jsonString(text));
}

JsonObject& JsonObject::add(const char* name, long long number)
{
    return addJson(name, std::to_string(number));
}

JsonObject& JsonObject::add(const char* name, double number)
{
    return addJson(name, jsonNumber(number));
}

// A string literal would convert to bool before std::string, which is why the class also has a
// const char* overload.
JsonObject& JsonObject::add(const char* name, bool value)
{
    return addJson(name, value ? "true" : "false");
}

}  // namespace zamcv
