// FramePattern: a frame pattern parsed and expanded without printf, so that
// nothing in the user's text is ever taken as a format.
#include "input/FramePattern.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"

#include <cctype>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// The conversion at text[at] (just after its '%'), or nothing; `at` moves past it.
std::optional<FramePattern> conversionAt(const std::string& text, std::size_t& at)
{
    FramePattern pattern;
    // A leading 0 is the flag and not part of the width: "%04d" gives pad '0' and width 4, "%4d"
    // pads with spaces.
    if (at < text.size() && text[at] == '0') {
        pattern.pad = '0';
        ++at;
    }
    // At most three digits are taken, which keeps the width below 1000. A fourth then fails the
    // letter check below: "%1000d" stops at its last 0 and is no conversion.
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           at - digits < 3)
        pattern.width = pattern.width * 10 + (text[at++] - '0');
    if (at == text.size() || (text[at] != 'd' && text[at] != 'u' && text[at] != 'i'))
        return std::nullopt;
    ++at;
    return pattern;
}

fs::file_type typeOf(const fs::path& path)
{
    std::error_code error;
    // A missing file can set the error code too, so not_found is let through as an answer and only
    // other failures throw.
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found)
        throw UserError(textOf(path), "cannot be read: " + error.message());
    return status.type();
}

// Whether frame `path` exists; throws for one that exists but is no regular file.
bool frameExists(const fs::path& path)
{
    const fs::file_type type = typeOf(path);
    if (type == fs::file_type::not_found)
        return false;
    if (type != fs::file_type::regular)
        throw UserError(textOf(path), "is not a regular file");
    return true;
}

FramePattern parsedOrThrow(const std::string& text)
{
    if (const std::optional<FramePattern> pattern = FramePattern::parse(text))
        return *pattern;
    throw UserError(text, "no such file, and not a frame pattern (one %d, %04d or %u in the "
                          "name; %% for a literal %)");
}

// The first index that exists: `start`, or the first of 0 to 4.
long long firstIndex(const FramePattern& pattern, const std::string& text, std::optional<int> start)
{
    if (start) {
        if (!frameExists(pathOf(pattern.name(*start))))
            throw UserError(text, "no such file, and no frame " + pattern.name(*start) +
                                      " (--start-number " + std::to_string(*start) + ")");
        return *start;
    }
    // Probes in rising order: with files 3, 4 and 5 present, the sequence starts at 3.
    for (long long index = 0; index < 5; ++index)
        if (frameExists(pathOf(pattern.name(index))))
            return index;
    throw UserError(text, "no such file, and no frames numbered 0 to 4 match it as a pattern "
                          "(--start-number N for a sequence that starts later)");
}

}  // namespace

// Gathers literal text until a conversion, then starts again for the suffix: "a%%b%03d.png" gives
// prefix "a%b", width 3, pad '0' and suffix ".png".
std::optional<FramePattern> FramePattern::parse(const std::string& text)
{
    std::optional<FramePattern> found;
    std::string literal;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '%') {
            literal += text[at++];
        } else if (at + 1 < text.size() && text[at + 1] == '%') {
            literal += '%';
            at += 2;
        } else {
            ++at;
            std::optional<FramePattern> conversion = conversionAt(text, at);
            // A second conversion makes the whole text no pattern, as does a '%' with nothing
            // valid after it.
            if (!conversion || found)
                return std::nullopt;
            found = conversion;
            found->prefix = std::move(literal);
            literal.clear();
        }
    }
    // Text without a conversion leaves this empty, so a plain file name is no pattern.
    if (found)
        found->suffix = std::move(literal);
    return found;
}

std::string FramePattern::name(long long index) const
{
    const std::string digits = std::to_string(index);
    // The comparison comes first because the subtraction is unsigned and would wrap for a number
    // longer than the width. With width 3, 7 becomes "007" and 1234 stays whole.
    const std::size_t padding =
        digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0;
    return prefix + std::string(padding, pad) + digits + suffix;
}

std::vector<fs::path> framesOfPattern(const std::string& text, std::optional<int> start)
{
    const FramePattern pattern = parsedOrThrow(text);
    std::vector<fs::path> frames;
    // The first missing number ends the sequence, so files after a gap are not read; a folder with
    // a frame's name throws instead. The wide index lets counting pass the largest int start.
    for (long long index = firstIndex(pattern, text, start);
         frameExists(pathOf(pattern.name(index))); ++index)
        frames.push_back(pathOf(pattern.name(index)));
    return frames;
}

}  // namespace zamcv
