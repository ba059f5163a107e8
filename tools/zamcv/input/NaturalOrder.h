// NaturalOrder: file names compared as people read them.
#pragma once

#include <string>

namespace zamcv {

// Compares names with runs of digits taken as numbers, so f2 comes before f10
// and f02 equals f2 but for its zero (it comes first).
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace zamcv
