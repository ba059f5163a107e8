// RunRecorder: what the report of a zamcv track run needs, gathered frame by
// frame as the loop goes: counts, times, the true error where it is known,
// track lengths, forward-backward errors and the annotated key frames (the
// first, the last, and the one with the most points lost).
#pragma once

#include "track/Tracker.h"

#include <RunReport.h>

#include <map>
#include <optional>

namespace zamcv {

// Milliseconds one frame spent in each step of the loop.
struct FrameTimes
{
    double readMs = report::notMeasured;
    double trackMs = report::notMeasured;
    double drawMs = report::notMeasured;
    double writeMs = report::notMeasured;
};

class RunRecorder
{
public:
    // Takes in one frame, in frame order from the first: its result, its
    // times, its annotated picture, and its true error (NaN where unknown).
    void add(int frame, const FrameResult& result, const FrameTimes& times,
             const CZamImg8u& annotated, double trueErrorPx);

    // The report of the frames added, with what the caller fills in besides
    // (inputs, settings, size, time) left as it is in `run`.
    void finish(report::RunReport& run) const;

private:
    struct Picture
    {
        int frame;
        int lost;
        CZamImg8u image;  // shared, not copied
    };

    std::vector<report::FrameRecord> m_frames;
    std::map<TrackId, int> m_lengths;  // frames each track was found or tracked in
    std::vector<double> m_fbErrors;
    std::optional<Picture> m_first;
    std::optional<Picture> m_mostLost;
    std::optional<Picture> m_last;
};

}  // namespace zamcv
