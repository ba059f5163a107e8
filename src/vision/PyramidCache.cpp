// PyramidCache: the buffer layout, the record of the pyramid a buffer holds,
// and the reuse decision.
#include "PyramidCache.h"

#include <opencv2/video/tracking.hpp>

#include <cstdint>
#include <cstring>

namespace zamflow {

namespace {

const long long kRecordBytes = 64;
const long long kLevelAlignment = 64;

// What a buffer says about the pyramid it holds; all zero while it holds none.
struct PyramidRecord
{
    std::uint32_t tag;
    std::int32_t width;
    std::int32_t height;
    std::int32_t border;
    std::int32_t levels;
};
static_assert(sizeof(PyramidRecord) <= kRecordBytes, "record fits its slot");

const std::uint32_t kPyramidTag = 0x4B4C7950;

cv::Size padded(cv::Size size, int side)
{
    return cv::Size(size.width + 2 * side, size.height + 2 * side);
}

long long bytesOf(cv::Size size)
{
    return static_cast<long long>(size.width) * size.height;
}

long long alignedBytes(long long bytes)
{
    return (bytes + kLevelAlignment - 1) / kLevelAlignment * kLevelAlignment;
}

PyramidRecord recordOf(const PyramidLayout& layout)
{
    return {kPyramidTag, layout.frame().width, layout.frame().height, layout.side(),
            layout.levels()};
}

unsigned char* pixels(const IplImage* buffer)
{
    return reinterpret_cast<unsigned char*>(buffer->imageData);
}

bool hasRoom(const IplImage* buffer, const PyramidLayout& layout)
{
    return buffer->imageSize >= layout.bytes();
}

void writeRecord(IplImage* buffer, const PyramidRecord& record)
{
    std::memcpy(pixels(buffer), &record, sizeof record);
}

// The buffer has room for this layout and its record says it holds it.
bool holdsPyramid(const IplImage* buffer, const PyramidLayout& layout)
{
    if (!hasRoom(buffer, layout))
        return false;
    PyramidRecord stored;
    std::memcpy(&stored, pixels(buffer), sizeof stored);
    const PyramidRecord wanted = recordOf(layout);
    return stored.tag == wanted.tag && stored.width == wanted.width &&
           stored.height == wanted.height && stored.border == wanted.border &&
           stored.levels == wanted.levels;
}

}  // namespace

// Level 0, then each halving while both sides stay wider than the window's
// side, up to level 3: the levels OpenCV builds.
PyramidLayout::PyramidLayout(cv::Size frame, int side) : m_side(side), m_bytes(kRecordBytes)
{
    m_levels.reserve(kHighestLevel + 1);
    cv::Size size = frame;
    for (int level = 0; level <= kHighestLevel; ++level) {
        m_levels.push_back({size, m_bytes});
        m_bytes += alignedBytes(bytesOf(padded(size, side)));
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
        if (size.width <= side || size.height <= side)
            break;
    }
}

std::vector<cv::Mat> PyramidLayout::views(unsigned char* pixels) const
{
    std::vector<cv::Mat> out;
    out.reserve(m_levels.size());
    for (const Level& level : m_levels) {
        const cv::Size block = padded(level.size, m_side);
        const cv::Mat whole(block, CV_8UC1, pixels + level.offset);
        out.push_back(whole(cv::Rect(cv::Point(m_side, m_side), level.size)));
    }
    return out;
}

bool PyramidLayout::placed(const std::vector<cv::Mat>& levels, const unsigned char* pixels) const
{
    if (levels.size() != m_levels.size())
        return false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& level = m_levels[i];
        const long long step = padded(level.size, m_side).width;
        const unsigned char* start = pixels + level.offset + m_side * step + m_side;
        if (levels[i].type() != CV_8UC1 || levels[i].size() != level.size ||
            static_cast<long long>(levels[i].step[0]) != step || levels[i].data != start)
            return false;
    }
    return true;
}

std::vector<cv::Mat> recordIfPlaced(IplImage* buffer, const PyramidLayout& layout,
                                    std::vector<cv::Mat> levels)
{
    if (!layout.placed(levels, pixels(buffer))) {
        writeRecord(buffer, PyramidRecord{});
        return {};
    }
    writeRecord(buffer, recordOf(layout));
    return levels;
}

std::vector<cv::Mat> currentPyramid(IplImage* buffer, const cv::Mat& frame,
                                    const PyramidLayout& layout)
{
    if (!hasRoom(buffer, layout))
        return {};
    writeRecord(buffer, PyramidRecord{});
    std::vector<cv::Mat> levels = layout.views(pixels(buffer));
    // A frame header is never a sub-view, so OpenCV's own build copies level 0
    // too; not offering the frame for reuse keeps level 0 in the buffer.
    cv::buildOpticalFlowPyramid(frame, levels, cv::Size(layout.side(), layout.side()),
                                kHighestLevel, false, cv::BORDER_REFLECT_101, cv::BORDER_CONSTANT,
                                false);
    return recordIfPlaced(buffer, layout, std::move(levels));
}

std::vector<cv::Mat> previousPyramid(IplImage* buffer, const cv::Mat& frame,
                                     const PyramidLayout& layout, bool ready)
{
    if (ready && holdsPyramid(buffer, layout))
        return layout.views(pixels(buffer));
    return currentPyramid(buffer, frame, layout);
}

}  // namespace zamflow
