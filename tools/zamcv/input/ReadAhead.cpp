// ReadAhead: a frame source whose frames are decoded by a thread of its own,
// a few frames ahead of the tracking.
#include "input/ReadAhead.h"

#include "detail/BoundedQueue.h"

#include <chrono>
#include <exception>
#include <thread>

namespace zamcv {

namespace {

// How long the reader waits for room before it counts the tracking as fallen
// behind and drops: long enough for the first frame's detection and for a
// burst that a stream sends after its header, short enough that what is
// tracked stays near live.
const std::chrono::seconds lateAfter(1);

// A frame, or the failure that ended the input in its place.
struct ReadResult
{
    std::optional<Frame> frame;
    std::exception_ptr error;
};

class ReadAhead : public FrameSource
{
public:
    ReadAhead(std::unique_ptr<FrameSource> source, bool dropLate, StopToken stop)
        : m_source(std::move(source)),
          m_stop(std::move(stop)),
          m_info(m_source->info()),
          m_queue(detail::framesInFlight, dropLate ? detail::Full::dropOldest : detail::Full::wait,
                  lateAfter),
          m_reader([this] { read(); })
    {
    }
    ~ReadAhead() override
    {
        m_queue.cancel();
        m_reader.join();
    }

    const InputInfo& info() const override { return m_info; }
    // Asked only after the last frame, when the reader has stopped.
    std::string shortfall() const override { return m_ended ? m_source->shortfall() : ""; }
    int framesDropped() const override { return static_cast<int>(m_queue.dropped()); }

protected:
    std::optional<Frame> readFrame() override
    {
        std::optional<ReadResult> result = m_queue.pop();
        if (!result || !result->frame) {
            m_ended = true;
            if (result && result->error)
                std::rethrow_exception(result->error);
            return std::nullopt;
        }
        return std::move(result->frame);
    }
    std::string lastFrameName() const override { return m_info.name; }

private:
    void read()
    {
        for (;;) {
            ReadResult result;
            try {
                if (!m_info.live)  // a live source ends at the stop itself
                    m_stop.throwIfAsked();
                result.frame = m_source->next();
            } catch (...) {
                result.error = std::current_exception();
            }
            const bool last = !result.frame;
            if (!m_queue.push(std::move(result)) || last)
                break;
        }
        m_queue.close();
    }

    std::unique_ptr<FrameSource> m_source;
    StopToken m_stop;
    const InputInfo m_info;  // the reader thread may not touch m_source's
    bool m_ended = false;
    detail::BoundedQueue<ReadResult> m_queue;
    std::thread m_reader;  // started last, once everything it uses exists
};

}  // namespace

std::unique_ptr<FrameSource> readAhead(std::unique_ptr<FrameSource> source, bool dropLate,
                                       const StopToken& stop)
{
    return std::make_unique<ReadAhead>(std::move(source), dropLate, stop);
}

}  // namespace zamcv
