// FrameRange: a source's frames cut to a duration and a count, and what the
// start of a range means for frames counted at a rate.
#include "input/FrameRange.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zamcv {

namespace {

// Microseconds as seconds, with no more digits than they need: "2.5".
std::string secondsText(std::int64_t microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(microseconds % 1000000));
    std::string seconds = text;
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.back() == '.')
        seconds.pop_back();
    return seconds;
}

// The input's length in seconds: as it says, else its frames at its rate; 0
// when neither is known.
double durationOf(const InputInfo& input)
{
    if (input.duration > 0)
        return input.duration;
    return input.frames / input.frameRate.value();
}

class LimitedSource : public FrameSource
{
public:
    LimitedSource(std::unique_ptr<FrameSource> source, const FrameRange& range)
        : m_source(std::move(source)),
          m_duration(range.duration),
          m_frames(range.frames)
    {
        m_info = expected(m_source->info());
    }

    const InputInfo& info() const override { return m_info; }

    void checkFrames() override
    {
        m_source->checkFrames();
        m_info = expected(m_source->info());
    }
    // Ending at a limit is no shortfall of the input.
    std::string shortfall() const override { return m_limited ? "" : m_source->shortfall(); }

protected:
    std::optional<Frame> readFrame() override
    {
        if (m_frames && m_read == *m_frames)
            return ended();
        std::optional<Frame> frame = m_source->next();
        if (!frame)
            return frame;
        if (m_read == 0)
            m_first = frame->time;
        // As ffmpeg's -t: a frame is kept while its time is less than the
        // duration from the first frame's, counted in the frames' ticks.
        if (m_duration &&
            frame->time.ticks - m_first.ticks >= video::ticksOf(*m_duration, m_first.timeBase))
            return ended();
        ++m_read;
        return frame;
    }
    std::string lastFrameName() const override { return m_info.name; }

private:
    // What `input` says, with the frames the limits leave (at its frame rate).
    InputInfo expected(InputInfo input) const
    {
        std::int64_t frames = input.frames > 0 ? input.frames : std::numeric_limits<int>::max();
        if (m_duration)
            frames = std::min(frames, firstFrameFrom(*m_duration, input.frameRate));
        if (m_frames)
            frames = std::min<std::int64_t>(frames, *m_frames);
        input.frames = frames == std::numeric_limits<int>::max() ? 0 : static_cast<int>(frames);
        return input;
    }

    std::optional<Frame> ended()
    {
        m_limited = true;
        return std::nullopt;
    }

    std::unique_ptr<FrameSource> m_source;
    std::optional<std::int64_t> m_duration;  // microseconds
    std::optional<int> m_frames;
    InputInfo m_info;
    video::Timestamp m_first;  // of the first frame read
    int m_read = 0;            // frames handed on
    bool m_limited = false;    // a limit ended the input
};

}  // namespace

std::int64_t firstFrameFrom(std::int64_t start, video::Rational rate)
{
    return video::ticksOf(start, {rate.den, rate.num});
}

UserError startsAfterEnd(const InputInfo& input, std::int64_t start)
{
    const double duration = durationOf(input);
    std::string problem = "--start " + secondsText(start) + " starts after the end";
    if (duration > 0) {
        char text[64];
        std::snprintf(text, sizeof text, " (its duration is %.3f s)", duration);
        problem += text;
    }
    return UserError(input.name, problem);
}

std::unique_ptr<FrameSource> limitToRange(std::unique_ptr<FrameSource> source,
                                          const FrameRange& range)
{
    if (!range.duration && !range.frames)
        return source;
    return std::make_unique<LimitedSource>(std::move(source), range);
}

}  // namespace zamcv
