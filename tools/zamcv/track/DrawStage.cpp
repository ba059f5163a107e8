// DrawStage: drawing and writing in line, or on a thread of their own behind
// a bounded queue.
#include "track/DrawStage.h"

#include "detail/BoundedQueue.h"
#include "track/Elapsed.h"

#include <exception>
#include <mutex>
#include <thread>

namespace zamcv {

struct DrawStage::Job
{
    int index;
    FrameResult result;
    Frame frame;
};

// The thread that draws and writes, and the failure that stopped it.
struct DrawStage::Behind
{
    explicit Behind(DrawStage& stage)
        : queue(detail::framesInFlight), thread([this, &stage] { run(stage); })
    {
    }

    void run(DrawStage& stage)
    {
        while (std::optional<Job> job = queue.pop()) {
            try {
                stage.draw(*job);
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    failure = std::current_exception();
                }
                queue.cancel();  // releases a producer waiting for room
                break;
            }
        }
    }

    void raiseFailure()
    {
        std::exception_ptr raised;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            raised = failure;
        }
        if (raised) {
            stop();
            std::rethrow_exception(raised);
        }
    }

    // Lets the thread draw what it was given, then ends it.
    void drain()
    {
        queue.close();
        thread.join();
    }

    void stop()
    {
        queue.cancel();
        if (thread.joinable())
            thread.join();
    }

    detail::BoundedQueue<Job> queue;
    std::mutex mutex;
    std::exception_ptr failure;  // the thread's, guarded by mutex
    std::thread thread;          // started last
};

DrawStage::DrawStage(std::unique_ptr<FrameOutput> output, int trail, bool overlay,
                     bool overlapped)
    : m_output(std::move(output)),
      m_drawing(trail, overlay),
      m_behind(overlapped ? std::make_unique<Behind>(*this) : nullptr)
{
}

DrawStage::~DrawStage()
{
    if (m_behind)
        m_behind->stop();
}

std::optional<DrawStage::Drawn> DrawStage::add(int index, FrameResult result, Frame frame)
{
    Job job{index, std::move(result), std::move(frame)};
    if (!m_behind)
        return draw(job);
    m_behind->raiseFailure();
    m_behind->queue.push(std::move(job));
    return std::nullopt;
}

void DrawStage::finish()
{
    if (m_behind) {
        m_behind->drain();
        m_behind->raiseFailure();
    }
    if (m_output)
        m_output->finish();
}

DrawStage::Drawn DrawStage::draw(Job& job)
{
    auto begin = Clock::now();
    m_drawing.add(job.index, job.result);
    Drawn drawn{m_drawing.draw(job.frame.takePicture()), 0, 0};
    drawn.drawMs = millisecondsSince(begin);
    begin = Clock::now();
    if (m_output)
        m_output->add(drawn.picture);
    drawn.writeMs = millisecondsSince(begin);
    return drawn;
}

}  // namespace zamcv
