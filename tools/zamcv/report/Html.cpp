// Html: escaping, short numbers and data: URLs for the report page.
#include "Html.h"

#include "detail/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zamcv::report {

// Escapes by looking only at the lead byte of each sequence: the escaped characters are single
// bytes below 0x80, so a longer sequence falls through to the last branch and is copied whole.
std::string htmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = detail::utf8Length(text, i);
        // Only the offending byte is replaced and skipped, so scanning resumes at the very next
        // byte and valid text right behind it survives.
        if (length == 0) {
            out += "\xef\xbf\xbd";  // U+FFFD
            ++i;
            continue;
        }
        if (c < 0x20)  // U+2400 + c: the control's symbol
            out += {'\xe2', '\x90', static_cast<char>(0x80 + c)};
        else if (c == 0x7f)
            out += "\xe2\x90\xa1";  // U+2421
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&#39;";
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string shortNumber(double value, int digits)
{
    if (!std::isfinite(value))
        return "n/a";
    // Whole digits are kept, so that 1234.5 reads 1235 rather than 1.23e+03.
    const double magnitude = std::fabs(value);
    // Example: 56789 with 3 digits has log10 4.75, so digits becomes 5 and it prints in full. The
    // lower bound keeps log10 away from zero.
    if (magnitude >= 1 && magnitude < 1e15)
        digits = std::max(digits, static_cast<int>(std::log10(magnitude)) + 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string dataUrl(const char* mediaType, const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = std::string("data:") + mediaType + ";base64,";
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        unsigned long group = 0;
        // Missing bytes of the last group count as zero bits. A lone 0x4d gives group 0x4d0000,
        // and with count 1 the output is "TQ==".
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= count ? digits[group >> (18 - 6 * k) & 0x3f] : '=';
    }
    return out;
}

}  // namespace zamcv::report
