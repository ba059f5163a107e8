// WriteBehind: a frame output whose frames are written by a thread of its own,
// a few frames behind the tracking.
#include "output/WriteBehind.h"

#include "detail/BoundedQueue.h"

#include <exception>
#include <mutex>
#include <thread>

namespace zamcv {

namespace {

// The caller's thread queues frames and the writer thread alone passes them to m_output, until
// finish() has joined it and uses m_output itself.
class WriteBehind : public FrameOutput
{
public:
    explicit WriteBehind(std::unique_ptr<FrameOutput> output)
        : m_output(std::move(output)), m_queue(detail::framesInFlight), m_writer([this] { write(); })
    {
    }
    ~WriteBehind() override { stop(); }

    void add(const CZamImg8u& frame) override
    {
        // A write that fails after this check surfaces only at the next add() or at finish().
        raiseFailure();
        m_queue.push(frame);
    }
    void finish() override
    {
        m_queue.close();
        // Joined before the check, so that a failure on the last queued frames is still raised and
        // m_output is not finished after it.
        m_writer.join();
        raiseFailure();
        m_output->finish();
    }

private:
    void write()
    {
        while (std::optional<CZamImg8u> frame = m_queue.pop()) {
            try {
                m_output->add(*frame);
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    // Stored before the cancel, so that a producer it releases finds the failure
                    // on its next call. It is never cleared: each later add() throws it again.
                    m_failure = std::current_exception();
                }
                m_queue.cancel();  // releases a producer waiting for room
                break;
            }
        }
    }

    void raiseFailure()
    {
        std::exception_ptr failure;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            failure = m_failure;
        }
        if (failure) {
            stop();
            std::rethrow_exception(failure);
        }
    }

    void stop()
    {
        m_queue.cancel();
        // finish() or an earlier failure may have joined already, and a second join would throw.
        if (m_writer.joinable())
            m_writer.join();
    }

    std::unique_ptr<FrameOutput> m_output;
    detail::BoundedQueue<CZamImg8u> m_queue;
    std::mutex m_mutex;
    std::exception_ptr m_failure;  // the writer's, guarded by m_mutex
    std::thread m_writer;          // started last
};

}  // namespace

std::unique_ptr<FrameOutput> writeBehind(std::unique_ptr<FrameOutput> output)
{
    return std::make_unique<WriteBehind>(std::move(output));
}

}  // namespace zamcv
