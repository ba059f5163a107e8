// The pyramid buffer: its size as callers compile it, the library's layout
// within it, and a pyramid OpenCV did not build in place never being reused.
#include "Fixtures.h"

#include "PyramidCache.h"

#include <opencv2/video/tracking.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using zamtest::asMat;
using zamtest::toArray;
using zamtest::toPoints;
using zamtest::toZam8u;

namespace {

const int kWindows[] = {1, 2, 5, 10, 15, 16, 31, 100};

// Bytes for each window above, as this release sizes them. Callers compile
// the size in, so it may grow in a later release but never shrink.
struct Pinned
{
    cv::Size frame;
    long long bytes[8];
};

const Pinned kPinned[] = {
    {{1, 1}, {128, 192, 640, 1920, 4096, 4608, 16256, 162496}},
    {{8, 200}, {4096, 3904, 6784, 12224, 18432, 19776, 43776, 246912}},
    {{64, 64}, {7232, 8448, 11904, 16832, 24896, 17024, 36224, 217280}},
    {{160, 120}, {28928, 31360, 39168, 51264, 57856, 60544, 70464, 293440}},
    {{320, 240}, {108608, 113152, 127232, 153408, 173248, 178688, 233728, 463616}},
    {{640, 480}, {420928, 429632, 456320, 503488, 553792, 564224, 697984, 1382720}},
    {{1920, 1080}, {2788032, 2810816, 2879872, 2997440, 3118336, 3142848, 3526464, 5316992}},
    {{7, 5}, {256, 320, 896, 2368, 4736, 5248, 17536, 166528}},
    {{101, 99}, {15936, 17792, 23872, 33472, 39040, 41280, 51200, 252096}},
};

TEST(OptFlowPyramidBytes, NeverShrinksForAGivenFrameAndWindow)
{
    for (const Pinned& p : kPinned) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_GE(optFlowPyramidBytes(p.frame.width, p.frame.height, kWindows[i]), p.bytes[i])
                << p.frame << ", window " << kWindows[i];
        }
    }
}

TEST(OptFlowPyramidBytes, LibraryLayoutNeedsNoMoreThanCallersCompileIn)
{
    for (const Pinned& p : kPinned) {
        for (const int window : kWindows) {
            for (const bool derivatives : {false, true}) {
                const zamflow::PyramidLayout layout(p.frame, 2 * window + 1, derivatives);
                EXPECT_LE(layout.bytes(), optFlowPyramidBytes(p.frame.width, p.frame.height,
                                                              window, derivatives))
                    << p.frame << ", window " << window << (derivatives ? ", derivatives" : "");
            }
            // Derivatives take room of their own beyond the levels.
            EXPECT_GE(optFlowPyramidBytes(p.frame.width, p.frame.height, window, true),
                      optFlowPyramidBytes(p.frame.width, p.frame.height, window) +
                          4 * (p.frame.width + 4 * window + 2) * (p.frame.height + 4 * window + 2))
                << p.frame << ", window " << window;
        }
    }
}

struct NoPyramid
{
    const char* what;
    int width, height, window;
};

TEST(OptFlowPyramidBytes, ArgumentsWithoutAPyramidGiveMinusOne)
{
    const NoPyramid cases[] = {
        {"empty frame", 0, 0, 10},
        {"no width", 0, 120, 10},
        {"negative height", 160, -1, 10},
        {"window 0", 160, 120, 0},
        {"negative window", 160, 120, -5},
        {"window INT_MIN", 160, 120, INT_MIN},
        {"window 2^29", 160, 120, 1 << 29},
        {"window INT_MAX", 160, 120, INT_MAX},
        {"frame side INT_MAX", INT_MAX, 1, 1},
        {"padded height beyond int", 1, INT_MAX - 5, 1},
    };
    for (const NoPyramid& c : cases) {
        EXPECT_EQ(optFlowPyramidBytes(c.width, c.height, c.window), -1) << c.what;
        EXPECT_THROW(optFlowPyramidBuffer(c.width, c.height, c.window), std::invalid_argument)
            << c.what;
    }
    // The largest padded level that fits int still has a size.
    EXPECT_GT(optFlowPyramidBytes(1, INT_MAX - 6, 1), 0);
}

TEST(OptFlowPyramidBuffer, HoldsExactlyTheBytesNeeded)
{
    for (const Pinned& p : kPinned) {
        for (const int window : {1, 10, 100}) {
            const CZamImg8u buffer = optFlowPyramidBuffer(p.frame.width, p.frame.height, window);
            EXPECT_EQ(buffer.iplImage()->imageSize,
                      optFlowPyramidBytes(p.frame.width, p.frame.height, window))
                << p.frame << ", window " << window;
        }
    }
}

// OpenCV's own build of a frame's pyramid into the layout's views of `buffer`,
// with the views changed first by `misplace`.
template <class Misplace>
std::vector<cv::Mat> builtInto(CZamImg8u& buffer, const cv::Mat& frame,
                               const zamflow::PyramidLayout& layout, Misplace misplace)
{
    IplImage* header = buffer.writableIplImage();
    std::vector<cv::Mat> levels =
        layout.views(reinterpret_cast<unsigned char*>(header->imageData));
    misplace(levels);
    cv::buildOpticalFlowPyramid(frame, levels, cv::Size(layout.side(), layout.side()),
                                zamflow::kHighestLevel, layout.derivatives(), cv::BORDER_REFLECT_101,
                                cv::BORDER_CONSTANT, false);
    return zamflow::recordIfPlaced(header, layout, std::move(levels));
}

struct Misplaced
{
    const char* what;
    void (*misplace)(std::vector<cv::Mat>&);
};

const Misplaced kMisplaced[] = {
    // OpenCV allocates the levels it was not offered.
    {"a level too few", [](std::vector<cv::Mat>& levels) { levels.pop_back(); }},
    {"no levels", [](std::vector<cv::Mat>& levels) { levels.clear(); }},
    // OpenCV reallocates a level of the wrong size.
    {"a level too small",
     [](std::vector<cv::Mat>& levels) { levels[1] = levels[1](cv::Rect(0, 0, 4, 4)); }},
    // A level already somewhere else.
    {"a level elsewhere", [](std::vector<cv::Mat>& levels) { levels[2] = levels[2].clone(); }},
    // Level 0's derivatives, when kept, or level 1.
    {"the second view elsewhere",
     [](std::vector<cv::Mat>& levels) { levels[1] = levels[1].clone(); }},
};

TEST(PyramidCache, LevelsOpenCVPlacedElsewhereLeaveNoRecordAndAreNeverReused)
{
    const int window = 10;
    const cv::Size size(160, 120);
    const CZamImg8u kept = toZam8u(zamtest::texture(size, 31));
    const CZamImg8u built = toZam8u(zamtest::texture(size, 41));
    const CZamImg8u curr = toZam8u(zamtest::texture(size, 31, 1.25, -0.75));
    std::vector<cv::Point2f> from;
    cv::goodFeaturesToTrack(asMat(kept.iplImage()), from, 100, 0.01, 5);
    const std::vector<cv::Point2f> expected = [&] {
        std::vector<cv::Point2f> to;
        std::vector<unsigned char> status;
        cv::calcOpticalFlowPyrLK(asMat(kept.iplImage()), asMat(curr.iplImage()), from, to,
                                 status, cv::noArray(), cv::Size(21, 21), 3,
                                 cv::TermCriteria(3, 20, 0.03), 0);
        return to;
    }();
    for (const Misplaced& c : kMisplaced) {
        for (const bool derivatives : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (derivatives ? ", derivatives" : ""));
            const zamflow::PyramidLayout layout(size, 2 * window + 1, derivatives);
            CZamImg8u pyramids[2] = {optFlowPyramidBuffer(160, 120, window, derivatives),
                                     optFlowPyramidBuffer(160, 120, window, derivatives)};
            // The buffer holds `kept`'s recorded pyramid, then another frame's
            // levels built where OpenCV put them.
            ASSERT_FALSE(builtInto(pyramids[0], asMat(kept.iplImage()), layout,
                                   [](std::vector<cv::Mat>&) {})
                             .empty());
            EXPECT_TRUE(builtInto(pyramids[0], asMat(built.iplImage()), layout, c.misplace).empty());
            // Told the pyramid is ready, tracking rebuilds `kept`'s.
            CZamPointArray prevPoints = toArray(from);
            CZamPointArray currPoints;
            CZamStatusArray status;
            OptFlowPyrLK(kept, curr, prevPoints, currPoints, status, pyramids, window, true);
            EXPECT_EQ(toPoints(currPoints), expected);
        }
    }
}

}  // namespace
