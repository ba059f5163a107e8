// Points: moving between ZamLib point arrays and plain vectors, and adding new
// corners to the points already tracked.
#pragma once

#include <ZamOpenCVTools.h>

#include <vector>

namespace zamcv {

typedef Tmpl2DPoint<float> Point;

std::vector<Point> toVector(const CZamPointArray& points);
CZamPointArray toArray(const std::vector<Point>& points);

// The corners of `fresh` that lie at least `minDistance` from every point of
// `kept` and of each other, appended to `kept` until it holds `limit` points.
void addDistinct(std::vector<Point>& kept, const std::vector<Point>& fresh, double minDistance,
                 int limit);

}  // namespace zamcv
