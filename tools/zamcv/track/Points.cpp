// Points: conversions of point arrays, the merge of re-detected corners, and
// the size check of --refine.
#include "track/Points.h"

#include "detail/UserError.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace zamcv {

std::vector<Point> toVector(const CZamPointArray& points)
{
    return std::vector<Point>(points.GetData(), points.GetData() + points.GetSize());
}

CZamPointArray toArray(const std::vector<Point>& points)
{
    CZamPointArray array;
    array.SetSize(static_cast<int>(points.size()));
    if (!points.empty())
        std::memcpy(array.GetBuffer(), points.data(), points.size() * sizeof(Point));
    return array;
}

namespace {

// The points of `kept` in a grid of square cells, so that a corner is
// compared only with the points of the cells around it: linear in the number
// of points, where comparing each corner with every point is quadratic.
class PointGrid
{
public:
    explicit PointGrid(double cell)
        : m_cell(cell)
    {
    }

    void add(const Point& point, int index)
    {
        // A point with a coordinate that is not finite is far from every other.
        if (std::isfinite(point.x) && std::isfinite(point.y))
            m_cells[key(cellOf(point.x), cellOf(point.y))].push_back(index);
    }

    // Whether `isNear` holds for the index of a point within a cell's width
    // of `corner`, in the (at most) 3 x 3 cells of that square. Rounding is
    // monotonic, so those cells hold every point strictly inside it.
    template <typename IsNear>
    bool anyNear(const Point& corner, IsNear isNear) const
    {
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
            return false;
        const std::int64_t x0 = cellOf(corner.x - m_cell), x1 = cellOf(corner.x + m_cell);
        const std::int64_t y0 = cellOf(corner.y - m_cell), y1 = cellOf(corner.y + m_cell);
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t x = x0; x <= x1; ++x) {
                const auto found = m_cells.find(key(x, y));
                if (found != m_cells.end() &&
                    std::any_of(found->second.begin(), found->second.end(), isNear))
                    return true;
            }
        return false;
    }

private:
    // Clamped into 32 bits, which keeps neighbouring cells neighbours.
    std::int64_t cellOf(double coordinate) const
    {
        const double cell = std::floor(coordinate / m_cell);
        return static_cast<std::int64_t>(std::clamp(cell, -2147483648.0, 2147483647.0));
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y)
    {
        return static_cast<std::uint64_t>(x) << 32 ^ static_cast<std::uint32_t>(y);
    }

    double m_cell;
    std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
};

}  // namespace

void addDistinct(std::vector<Point>& kept, const std::vector<Point>& fresh, double minDistance,
                 int limit)
{
    assert(std::isfinite(minDistance) && minDistance >= 0 && "a finite least distance");
    const double least = minDistance * minDistance;
    if (least == 0) {  // no distance is below zero
        const std::size_t room = std::max(0, limit - static_cast<int>(kept.size()));
        kept.insert(kept.end(), fresh.begin(), fresh.begin() + std::min(room, fresh.size()));
        return;
    }
    // Cells of twice the distance: a point just beyond it may come out just
    // within it from the comparison's float differences.
    PointGrid grid(2 * minDistance);
    for (std::size_t i = 0; i < kept.size(); ++i)
        grid.add(kept[i], static_cast<int>(i));
    for (const Point& corner : fresh) {
        if (static_cast<int>(kept.size()) >= limit)
            return;
        const auto isNear = [&kept, &corner, least](int index) {
            const double dx = kept[index].x - corner.x;
            const double dy = kept[index].y - corner.y;
            return dx * dx + dy * dy < least;
        };
        if (!grid.anyNear(corner, isNear)) {
            kept.push_back(corner);
            grid.add(corner, static_cast<int>(kept.size()) - 1);
        }
    }
}

void checkRefinable(const CZamImg8u& image, const std::string& name)
{
    // OpenCV asks for 2 * 5 + 5 pixels a side around the 11 x 11 window.
    const int least = 15;
    if (image.roiWidth() < least || image.roiHeight() < least)
        throw UserError(name, "is " + std::to_string(image.roiWidth()) + "x" +
                                  std::to_string(image.roiHeight()) + "; --refine needs at least " +
                                  std::to_string(least) + "x" + std::to_string(least));
}

}  // namespace zamcv
