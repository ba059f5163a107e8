// Natural order of file names, frame patterns, and the UTF-8 check of JSON strings.
#include "input/FramePattern.h"
#include "input/NaturalOrder.h"
#include "detail/Utf8.h"
#include "output/Json.h"

#include <gtest/gtest.h>

namespace zamcv {
namespace {

TEST(FramePattern, NamesFramesAsPrintfWouldAndRefusesAnyOtherFormat)
{
    const struct
    {
        const char* pattern;
        long long index;
        const char* name;  // nullptr: not a pattern
    } cases[] = {
        {"f%d.png", 7, "f7.png"},          {"img%03d.jpg", 5, "img005.jpg"},
        {"img%03d.jpg", 12345, "img12345.jpg"}, {"%4u", 42, "  42"},
        {"100%%_%i%%", 3, "100%_3%"},      {"%0d", 9, "9"},
        {"a%s.png", 0, nullptr},          {"%d%d", 0, nullptr},
        {"plain.png", 0, nullptr},        {"f%", 0, nullptr},
        {"f%1234d", 0, nullptr},          {"f%n", 0, nullptr},
        {"f%-3d", 0, nullptr},            {"%%d", 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<FramePattern> pattern = FramePattern::parse(c.pattern);
        ASSERT_EQ(pattern.has_value(), c.name != nullptr) << c.pattern;
        if (pattern) {
            EXPECT_EQ(pattern->name(c.index), c.name) << c.pattern;
        }
    }
}

TEST(NaturalOrder, NumbersCompareByValueAndTextByByte)
{
    const struct
    {
        const char* a;
        const char* b;
    } ordered[] = {
        {"f2", "f10"},           {"f9.png", "f10.png"},   {"f02", "f2"},
        {"f2", "f003"},          {"a", "b"},              {"f", "f0"},
        {"frame_9", "frame_10"}, {"x1y2", "x1y10"},       {"f1", "g0"},
        {"99", "100"},           {"0", "00"},             {"f18446744073709551616", "f18446744073709551617"},
        {"f1a", "f1b"},          {"F1", "f1"},
    };
    for (const auto& pair : ordered) {
        EXPECT_TRUE(naturalLess(pair.a, pair.b)) << pair.a << " < " << pair.b;
        EXPECT_FALSE(naturalLess(pair.b, pair.a)) << pair.b << " !< " << pair.a;
    }
    EXPECT_FALSE(naturalLess("f10", "f10"));
    EXPECT_FALSE(naturalLess("", ""));
    EXPECT_TRUE(naturalLess("", "a"));
}

TEST(Utf8Length, ValidSequencesHaveTheirLengthAndInvalidOnesNone)
{
    const struct
    {
        const char* bytes;
        std::size_t length;
    } cases[] = {
        {"a", 1},
        {"\x7f", 1},
        {"\xc2\x80", 2},          // U+0080, the first two-byte character
        {"\xdf\xbf", 2},
        {"\xe0\xa0\x80", 3},      // U+0800
        {"\xed\x9f\xbf", 3},      // U+D7FF, just below the surrogates
        {"\xef\xbf\xbf", 3},
        {"\xf0\x90\x80\x80", 4},  // U+10000
        {"\xf4\x8f\xbf\xbf", 4},  // U+10FFFF, the last character
        {"\x80", 0},              // a continuation byte alone
        {"\xc0\xaf", 0},          // overlong
        {"\xc1\xbf", 0},          // overlong
        {"\xe0\x9f\xbf", 0},      // overlong
        {"\xed\xa0\x80", 0},      // a surrogate
        {"\xf0\x8f\xbf\xbf", 0},  // overlong
        {"\xf4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xf5\x80\x80\x80", 0},
        {"\xff", 0},
        {"\xc2", 0},              // cut short at the end
        {"\xe2\x82", 0},
        {"\xe2\x28\xa1", 0},      // a third byte that is no continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::utf8Length(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(detail::utf8Length("a\xe2\x82\xac", 1), 3u);
}

}  // namespace
}  // namespace zamcv
