// PointRecord: what one frame knows of one point, and the frame's list of
// them. The tracker writes one list per frame; the tracks file, the drawing
// and the error meter read it. A new field or state is added here, and read
// where it is wanted.
#pragma once

#include <ZamOpenCVTools.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zamcv {

typedef std::int64_t TrackId;
typedef Tmpl2DPoint<float> Point;

enum class PointState
{
    found,    // added by this frame's detection ("new" in the tracks file)
    tracked,  // followed into this frame
    lost,     // could not be followed into this frame
    left,     // followed to outside the frame, or, with alignment, to where its
              // template no longer fits in it: `at` is that position, and the track ends
};

struct PointRecord
{
    TrackId id;
    Point from;  // in the frame before; `at` itself for a found point
    Point at;    // in this frame; `from` for a lost point, where it was last seen
    PointState state;
    // Forward-backward distance in pixels of a tracked point; NaN when the
    // check is off or the point was not tracked.
    float fbError = std::numeric_limits<float>::quiet_NaN();
    // Correlation of a tracked point's aligned patch with its template; NaN
    // when alignment is off or the point was not tracked.
    float score = std::numeric_limits<float>::quiet_NaN();
};

// One frame's records, in increasing id order: each id at most once.
typedef std::vector<PointRecord> FramePoints;

inline int countOf(const FramePoints& points, PointState state)
{
    return static_cast<int>(std::count_if(
        points.begin(), points.end(), [state](const PointRecord& p) { return p.state == state; }));
}

}  // namespace zamcv
