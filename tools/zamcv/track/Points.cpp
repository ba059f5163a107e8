// Points: conversions of point arrays, the merge of re-detected corners, and
// the size check of --refine.
#include "track/Points.h"

#include "cli/UserError.h"

#include <algorithm>
#include <cstring>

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

void addDistinct(std::vector<Point>& kept, const std::vector<Point>& fresh, double minDistance,
                 int limit)
{
    const double least = minDistance * minDistance;
    auto farFromKept = [&kept, least](const Point& corner) {
        return std::none_of(kept.begin(), kept.end(), [&corner, least](const Point& point) {
            const double dx = point.x - corner.x;
            const double dy = point.y - corner.y;
            return dx * dx + dy * dy < least;
        });
    };
    for (const Point& corner : fresh) {
        if (static_cast<int>(kept.size()) >= limit)
            return;
        if (farFromKept(corner))
            kept.push_back(corner);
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
