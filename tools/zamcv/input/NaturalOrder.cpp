// NaturalOrder: file names compared as people read them.
#include "input/NaturalOrder.h"

#include <algorithm>
#include <cctype>

namespace zamcv {

// Walks both names in step, comparing single characters until both sides stand at a digit, then
// whole runs of digits by value; names that still tie fall to the length left over and last to
// plain string order, so only identical names compare as equal.
bool naturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (!digitA || !digitB) {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i, ++j;
            continue;
        }
        const std::size_t endA = a.find_first_not_of("0123456789", i);
        const std::size_t endB = b.find_first_not_of("0123456789", j);
        std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
        // A run of zeros alone keeps its last one: "000" becomes "0", not an empty string.
        numberA.erase(0, std::min(numberA.find_first_not_of('0'), numberA.size() - 1));
        numberB.erase(0, std::min(numberB.find_first_not_of('0'), numberB.size() - 1));
        // Without leading zeros the longer run is the larger number, so runs of any length compare
        // without overflowing an integer.
        if (numberA.size() != numberB.size())
            return numberA.size() < numberB.size();
        if (numberA != numberB)
            return numberA < numberB;
        i = std::min(endA, a.size());
        j = std::min(endB, b.size());
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;  // equal but for leading zeros
}

}  // namespace zamcv
