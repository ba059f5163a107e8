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
    std::int32_t derivatives;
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
            layout.levels(), layout.derivatives() ? 1 : 0};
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
           stored.levels == wanted.levels && stored.derivatives == wanted.derivatives;
}

// Whether the buffer's level 0 holds exactly the frame's pixels: then every
// level and derivative built from it is this frame's.
bool holdsPixelsOf(const cv::Mat& level0, const cv::Mat& frame)
{
    const std::size_t row = static_cast<std::size_t>(frame.cols) * frame.elemSize();
    for (int y = 0; y < frame.rows; ++y)
        if (std::memcmp(level0.ptr(y), frame.ptr(y), row) != 0)
            return false;
    return true;
}

// OpenCV's derivatives: two 16-bit values a pixel.
const int kDerivativeType = CV_16SC2;

}  // namespace

// Level 0, then each halving while both sides stay wider than the window's
// side, up to level 3: the levels OpenCV builds, each followed by its
// derivatives when they are kept.
PyramidLayout::PyramidLayout(cv::Size frame, int side, bool derivatives)
    : m_side(side), m_derivatives(derivatives), m_bytes(kRecordBytes)
{
    const long long derivativeBytes = CV_ELEM_SIZE(kDerivativeType);
    m_levels.reserve(kHighestLevel + 1);
    cv::Size size = frame;
    for (int level = 0; level <= kHighestLevel; ++level) {
        const long long block = bytesOf(padded(size, side));
        const long long offset = m_bytes;
        m_bytes += alignedBytes(block);
        const long long derivativeOffset = m_bytes;
        if (derivatives)
            m_bytes += alignedBytes(block * derivativeBytes);
        m_levels.push_back({size, offset, derivativeOffset});
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
        if (size.width <= side || size.height <= side)
            break;
    }
}

std::vector<cv::Mat> PyramidLayout::views(unsigned char* pixels) const
{
    std::vector<cv::Mat> out;
    out.reserve(m_levels.size() * (m_derivatives ? 2 : 1));
    for (const Level& level : m_levels) {
        const cv::Size block = padded(level.size, m_side);
        const cv::Rect area(cv::Point(m_side, m_side), level.size);
        out.push_back(cv::Mat(block, CV_8UC1, pixels + level.offset)(area));
        if (m_derivatives)
            out.push_back(cv::Mat(block, kDerivativeType, pixels + level.derivativeOffset)(area));
    }
    return out;
}

bool PyramidLayout::placed(const std::vector<cv::Mat>& levels, const unsigned char* pixels) const
{
    const std::size_t perLevel = m_derivatives ? 2 : 1;
    if (levels.size() != m_levels.size() * perLevel)
        return false;
    const auto at = [&](const cv::Mat& view, int type, cv::Size size, long long offset) {
        const long long step = padded(size, m_side).width * CV_ELEM_SIZE(type);
        const unsigned char* start = pixels + offset + m_side * step + m_side * CV_ELEM_SIZE(type);
        return view.type() == type && view.size() == size &&
               static_cast<long long>(view.step[0]) == step && view.data == start;
    };
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        const Level& level = m_levels[i];
        if (!at(levels[i * perLevel], CV_8UC1, level.size, level.offset))
            return false;
        if (m_derivatives &&
            !at(levels[i * perLevel + 1], kDerivativeType, level.size, level.derivativeOffset))
            return false;
    }
    return true;
}

std::optional<PyramidLayout> layoutIn(const IplImage* buffer, cv::Size frame, int side)
{
    for (const bool derivatives : {true, false}) {
        PyramidLayout layout(frame, side, derivatives);
        if (hasRoom(buffer, layout))
            return layout;
    }
    return std::nullopt;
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

std::vector<cv::Mat> builtPyramid(IplImage* buffer, const cv::Mat& frame,
                                  const PyramidLayout& layout)
{
    writeRecord(buffer, PyramidRecord{});
    std::vector<cv::Mat> levels = layout.views(pixels(buffer));
    // A frame header is never a sub-view, so OpenCV's own build copies level 0
    // too; not offering the frame for reuse keeps level 0 in the buffer.
    cv::buildOpticalFlowPyramid(frame, levels, cv::Size(layout.side(), layout.side()),
                                kHighestLevel, layout.derivatives(), cv::BORDER_REFLECT_101,
                                cv::BORDER_CONSTANT, false);
    return recordIfPlaced(buffer, layout, std::move(levels));
}

std::vector<cv::Mat> keptPyramid(IplImage* buffer, const cv::Mat& frame,
                                 const PyramidLayout& layout, bool trusted)
{
    if (holdsPyramid(buffer, layout)) {
        std::vector<cv::Mat> levels = layout.views(pixels(buffer));
        if (trusted || holdsPixelsOf(levels.front(), frame))
            return levels;
    }
    return builtPyramid(buffer, frame, layout);
}

}  // namespace zamflow
