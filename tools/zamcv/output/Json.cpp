// Json: string escaping with a strict UTF-8 check, round-trip numbers, objects.
#include "output/Json.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zamcv {

namespace {

std::string unicodeEscape(unsigned int code)
{
    std::array<char, 8> escape;
    std::snprintf(escape.data(), escape.size(), "\\u%04x", code);
    return escape.data();
}

}  // namespace

std::size_t detail::utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf)
            return 0;
    return length;
}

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
        i += length ? length : 1;
    }
    return out + "\"";
}

std::string jsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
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

JsonObject& JsonObject::add(const char* name, bool value)
{
    return addJson(name, value ? "true" : "false");
}

}  // namespace zamcv
