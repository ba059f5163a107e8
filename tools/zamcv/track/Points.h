// Points: moving between ZamLib point arrays and plain vectors, adding new
// corners to the points already tracked, and the size --refine needs.
#pragma once

#include "records/PointRecord.h"

#include <ZamOpenCVTools.h>

#include <string>
#include <vector>

namespace zamcv {

std::vector<Point> toVector(const CZamPointArray& points);
CZamPointArray toArray(const std::vector<Point>& points);

// The corners of `fresh` that lie at least `minDistance` from every point of
// `kept` and of each other, appended to `kept` until it holds `limit` points.
void addDistinct(std::vector<Point>& kept, const std::vector<Point>& fresh, double minDistance,
                 int limit);

// Throws UserError naming `name` when `image` is too small for the library's
// sub-pixel refinement, whose window needs a border around it.
void checkRefinable(const CZamImg8u& image, const std::string& name);

}  // namespace zamcv
