// VideoTypes: what the video reader and writer share with their callers:
// exact rationals for rates and times, and the error every failure becomes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zamcv::video {

// A rate or a time base kept exact (30000/1001 stays 30000/1001).
struct Rational
{
    int num = 0;
    int den = 1;

    double value() const { return static_cast<double>(num) / den; }
    friend bool operator==(Rational a, Rational b) { return a.num == b.num && a.den == b.den; }
    friend bool operator!=(Rational a, Rational b) { return !(a == b); }
};

// A presentation time: `ticks` counted in `timeBase` seconds.
struct Timestamp
{
    std::int64_t ticks = 0;
    Rational timeBase;

    double seconds() const { return static_cast<double>(ticks) * timeBase.num / timeBase.den; }
};

// `microseconds` as ticks of `timeBase`, rounded as FFmpeg rescales: to the
// nearest, halves away from zero (2.5 ticks are 3).
std::int64_t ticksOf(std::int64_t microseconds, Rational timeBase);

// A video that cannot be opened, read or written. what() is one line for the
// user: the name they gave, then the problem with FFmpeg's or the system's
// reason, as in "out.avi: cannot be written: No space left on device".
class VideoError : public std::runtime_error
{
public:
    VideoError(const std::string& name, const std::string& problem);
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// A video whose frames have more pixels than the reader may hold.
class PixelLimitError : public VideoError
{
public:
    PixelLimitError(const std::string& name, int width, int height, int limit);
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
};

}  // namespace zamcv::video
