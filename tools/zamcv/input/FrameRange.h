// FrameRange: the part of an input that a run tracks, as ffmpeg's input
// options -ss, -t and -frames:v choose it: the frames from a start, for a
// duration, at most a number of them, the first limit reached ending it.
//
//   FrameRange range{2500000, 1000000, 20};  // from 2.5 s, for 1 s, at most 20
//   source = limitToRange(openVideo(input, timeout, range.start), range);
//
// The start is the opener's (a video seeks, a sequence starts at that frame);
// limitToRange counts the duration from the first frame's time and ends the
// input at whichever limit comes first.
#pragma once

#include "detail/UserError.h"
#include "input/FrameSource.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zamcv {

struct FrameRange
{
    std::optional<std::int64_t> start;     // microseconds on the input's clock
    std::optional<std::int64_t> duration;  // microseconds from the first frame tracked
    std::optional<int> frames;             // at most this many
};

// The index of the first frame at or after `start` microseconds in frames of
// `rate` (frame i at i / rate s), rounded as ffmpeg places -ss on that clock.
std::int64_t firstFrameFrom(std::int64_t start, video::Rational rate);

// The error of a start after the last frame, naming the input's duration.
UserError startsAfterEnd(const InputInfo& input, std::int64_t start);

// `source` ended after `range`'s duration or number of frames; `source`
// itself where the range sets neither. Its info counts the frames expected.
std::unique_ptr<FrameSource> limitToRange(std::unique_ptr<FrameSource> source,
                                          const FrameRange& range);

}  // namespace zamcv
