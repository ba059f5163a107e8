// Tests of the report page writer: text of any bytes kept inert, short
// numbers, data: URLs, and pages of empty, one-frame and unmeasured runs.
#include <Html.h>
#include <RunReport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace zamcv::report;

// Renders the whole page in memory, so that the tests below can search its text without touching a
// file.
std::string page(const RunReport& run)
{
    std::ostringstream out;
    writeHtml(out, run);
    return out.str();
}

// Counts by moving one character past the start of each match, not past its end, so overlapping
// matches count too: "aa" is in "aaa" twice.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The text between `before` and the next quote, after `from` in `html`; empty
// when either is missing.
std::string valueAfter(const std::string& html, const std::string& from, const std::string& before)
{
    const std::size_t start = html.find(from);
    // A missing `from` is passed on as npos, so the one check below covers both searches.
    const std::size_t at = start == std::string::npos ? start : html.find(before, start);
    if (at == std::string::npos)
        return "";
    const std::size_t begin = at + before.size();
    // `before` has to end with the attribute's opening quote, since the value is read up to the
    // next one. With no closing quote the count is still past the end of the text, and substr
    // stops there.
    return html.substr(begin, html.find('"', begin) - begin);
}

// The data-points attribute of the chart with this id, or -1.
int chartPoints(const std::string& html, const std::string& id)
{
    // The closing quote after the id keeps one id from matching another that merely starts with
    // it.
    const std::string points = valueAfter(html, "<svg id=\"" + id + "\"", "data-points=\"");
    // -1 means that no value was found, so a result of 0 says the chart is on the page and states
    // zero points.
    return points.empty() ? -1 : std::stoi(points);
}

// A run of 12 tracks that all start in the first frame and last for `frames` frames. The
// forward-backward errors, true errors and scores are left unset, and tests that want those charts
// fill them in.
RunReport runOf(int frames)
{
    RunReport run;
    run.inputs = {"a.mp4"};
    run.width = 64;
    run.height = 48;
    run.totalSeconds = 0.5;
    for (int i = 0; i < frames; ++i)
        run.frames.push_back({10, 1, 1, i == 0 ? 12 : 0, i == 0, 1, 2, 3, 4, notMeasured});
    // Still 12 entries when `frames` is 0, each of length 0, and the lengths chart must then
    // report no points.
    run.trackLengths.assign(12, frames);
    return run;
}

TEST(HtmlText, KeepsUtf8AndMakesEveryOtherByteInert)
{
    // In malformed UTF-8 each offending byte gets its own U+FFFD, so the two-byte overlong form
    // gives two and the four-byte one four. Control characters become their visible pictures, such
    // as U+240A for a newline.
    const struct
    {
        const char* text;
        const char* html;
    } cases[] = {
        {"walk.mp4", "walk.mp4"},
        {"</script><b x='1'>&", "&lt;/script&gt;&lt;b x=&#39;1&#39;&gt;&amp;"},
        {"\"quoted\"", "&quot;quoted&quot;"},
        {"two\nlines\t\x7f", "two\xe2\x90\x8alines\xe2\x90\x89\xe2\x90\xa1"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5"},
        {"\xff", "\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},              // overlong '/'
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
        {"x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd"},            // cut short
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // > U+10FFFF
    };
    for (const auto& one : cases)
        EXPECT_EQ(htmlText(one.text), one.html) << one.text;
    // The explicit length keeps the NUL inside the string. The expected literal is split because
    // "\x80b" would read the b as another hex digit.
    EXPECT_EQ(htmlText(std::string("a\0b", 3)), "a\xe2\x90\x80" "b");
}

TEST(ShortNumber, KeepsWholeDigitsAndNamesWhatIsNotFinite)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions are cut to three significant digits, as 0.0012345 to 0.00123, but whole digits are
    // never dropped: 1234.56 gives 1235, not 1230.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"}, {3, "3"}, {0.0012345, "0.00123"}, {1234.56, "1235"},
                 {-7.25, "-7.25"}, {0, "0"}, {std::nan(""), "n/a"}, {infinity, "n/a"},
                 {-infinity, "n/a"}};
    for (const auto& one : cases)
        EXPECT_EQ(shortNumber(one.value), one.text) << one.value;
}

TEST(DataUrl, EncodesBase64WithPadding)
{
    // The lengths run through every remainder modulo 3, which decides the padding. The last case
    // has a zero byte and bytes above 0x7f: ff fe 00 splits into the six-bit values 63, 63, 56 and
    // 0, hence "//4A".
    const struct
    {
        std::string bytes;
        const char* base64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\xfe\0", 3), "//4A"}};
    for (const auto& one : cases) {
        const std::vector<unsigned char> bytes(one.bytes.begin(), one.bytes.end());
        EXPECT_EQ(dataUrl("image/jpeg", bytes), std::string("data:image/jpeg;base64,") + one.base64);
    }
}

TEST(HtmlReport, EveryChartHasOneValuePerFrame)
{
    for (int frames : {0, 1, 2, 37}) {
        RunReport run = runOf(frames);
        for (FrameRecord& frame : run.frames) {
            frame.trueErrorPx = 0.25;
            frame.meanScore = 0.98;
            frame.lowestScore = 0.91;
        }
        run.fbErrorsPx = {0.1, 0.2};
        const std::string html = page(run);
        for (const char* id : {"points", "survival", "lengths", "time"})
            EXPECT_EQ(chartPoints(html, id), frames) << id << " of " << frames << " frames";
        // Unlike the four charts above, which stay with 0 points, these two are left out when no
        // frame supplies a value.
        EXPECT_EQ(chartPoints(html, "true-error"), frames > 0 ? frames : -1);
        EXPECT_EQ(chartPoints(html, "score"), frames > 0 ? frames : -1);
        // This chart's point count follows neither the frames nor the number of errors: two errors
        // still give 20.
        EXPECT_EQ(chartPoints(html, "fb-error"), 20);
    }
}

TEST(HtmlReport, EmptyRunGivesAPageWithEmptyChartsAndNoRate)
{
    RunReport run;
    const std::string html = page(run);
    EXPECT_EQ(chartPoints(html, "points"), 0);
    EXPECT_EQ(chartPoints(html, "time"), 0);
    EXPECT_NE(html.find("<td>Rate</td><td>n/a frames/s"), std::string::npos);
    EXPECT_EQ(html.find("id=\"fb-error\""), std::string::npos) << "the check was off";
    EXPECT_EQ(html.find("id=\"true-error\""), std::string::npos) << "nothing measured";
    EXPECT_EQ(html.find("id=\"score\""), std::string::npos) << "alignment was off";
    EXPECT_EQ(html.find("<figure>"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
}

TEST(HtmlReport, OneFrameIsDrawnAsDots)
{
    // A lone value has no neighbour to join, so its path ends in the zero-length segment h0.
    const std::string html = page(runOf(1));
    EXPECT_EQ(chartPoints(html, "points"), 1);
    // tracked, lost, left, new, the survival curve and four times.
    EXPECT_EQ(occurrences(html, "h0\""), 9u);
    EXPECT_EQ(occurrences(html, "data-marks=\"1\""), 1u);
}

TEST(HtmlReport, ValuesNotMeasuredBreakLinesAndNeverShowAsNumbers)
{
    RunReport run = runOf(5);
    run.totalSeconds = notMeasured;
    run.frames[2].trackMs = std::numeric_limits<double>::infinity();
    run.frames[3].trueErrorPx = 0.5;
    // Two of these three are not finite, which is the count the page has to state below.
    run.fbErrorsPx = {0.5, std::nan(""), -std::numeric_limits<double>::infinity()};
    const std::string html = page(run);
    // Lower-cased to catch every spelling. The search covers the whole page, markup and script
    // included, so even a harmless word containing "inf" or "nan" would fail it.
    std::string lower = html;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("nan"), std::string::npos);
    EXPECT_EQ(lower.find("inf"), std::string::npos);
    EXPECT_NE(html.find("<td>Time</td><td>n/a s"), std::string::npos);
    EXPECT_NE(html.find("2 steps had no finite error"), std::string::npos);
    // Tracking time: frames 0-1, then 3-4.
    EXPECT_NE(html.find("stroke=\"#2a7\" data-points=\"5\" d=\"M48 "), std::string::npos);
    // Only frame 3 has a true error, so the path is one move and one dot, while data-points still
    // counts all 5 frames.
    const std::string trueError = valueAfter(html, "id=\"true-error\"", "data-points=\"5\" d=\"");
    EXPECT_EQ(occurrences(trueError, "M"), 1u);
    EXPECT_EQ(occurrences(trueError, "h0"), 1u) << trueError;
}

TEST(HtmlReport, NamesFromTheRunCannotAddMarkupOrFetches)
{
    RunReport run = runOf(3);
    // The trailing \xff becomes one U+FFFD wherever this text is shown, so counting those below
    // shows how many places printed it.
    const std::string hostile = "</script><script>alert(1)</script><img src=\"http://x/\">\n\xff";
    run.inputs = {hostile, "b\"c"};
    run.settings = {{hostile, hostile}};
    run.keyFrames = {{1, hostile, {0xff, 0xd8, 0xff, 0xd9}}};
    const std::string html = page(run);
    EXPECT_EQ(occurrences(html, "<script"), 1u);
    EXPECT_EQ(occurrences(html, "</script>"), 1u);
    EXPECT_EQ(occurrences(html, "<img"), 1u);
    // The hostile src does not count, because its quote is escaped to &quot;; the one match is the
    // key frame's image.
    EXPECT_EQ(occurrences(html, "src=\""), 1u);
    EXPECT_NE(html.find("src=\"data:image/jpeg;base64,/9j/2Q==\""), std::string::npos);
    EXPECT_EQ(occurrences(html, "\xef\xbf\xbd"), 5u);  // title, input, setting's name and value, caption
}

TEST(HtmlReport, ForbidsEveryFetchButDataImages)
{
    const std::string html = page(runOf(2));
    EXPECT_NE(html.find("content=\"default-src 'none'; img-src data:;"), std::string::npos);
    // An absent policy fails here as well, since npos is not less than any position.
    EXPECT_LT(html.find("Content-Security-Policy"), html.find("<script"))
        << "the policy must come before anything it governs";
}

}  // namespace
