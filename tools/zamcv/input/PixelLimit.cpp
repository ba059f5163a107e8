// PixelLimit: one limit for the whole process, set from the command line.
#include "input/PixelLimit.h"

#include "detail/UserError.h"

#include <cstdint>
#include <string>

namespace zamcv {

namespace {

// A plain int without a lock, so it has to be set before threads that read it are started.
int maxPixels = defaultMaxPixels;

}  // namespace

std::string sizeText(cv::Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void setMaxPixels(int most)
{
    maxPixels = most;
}

int maxPixelCount()
{
    return maxPixels;
}

UserError tooManyPixels(const std::string& name, cv::Size size)
{
    return UserError(name, sizeText(size) + " pixels, more than the limit of " +
                               std::to_string(maxPixels) + " (raise it with --max-pixels)");
}

void checkPixelCount(const std::string& name, cv::Size size)
{
    // Multiplied in 64 bits, as 65536x65536 is 4294967296 and overflows an int. A size exactly at
    // the limit passes: 10000x10000 under the default.
    if (static_cast<std::int64_t>(size.width) * size.height > maxPixels)
        throw tooManyPixels(name, size);
}

}  // namespace zamcv
