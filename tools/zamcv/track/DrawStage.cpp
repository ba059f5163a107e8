// DrawStage: drawing and writing in line, or on a thread of their own behind
// a bounded queue.
#include "track/DrawStage.h"

#include "detail/BoundedQueue.h"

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

DrawStage::DrawStage(std::unique_ptr<FrameOutput> output, int trail, bool overlapped)
    : m_output(std::move(output)),
      m_drawing(trail),
      m_behind(overlapped ? std::make_unique<Behind>(*this) : nullptr)
{
}

DrawStage::~DrawStage()
{
    if (m_behind)
        m_behind->stop();
}

void DrawStage::add(int index, FrameResult result, Frame frame)
{
    Job job{index, std::move(result), std::move(frame)};
    if (!m_behind) {
        draw(job);
        return;
    }
    m_behind->raiseFailure();
    m_behind->queue.push(std::move(job));
}

void DrawStage::finish()
{
    if (m_behind) {
        m_behind->drain();
        m_behind->raiseFailure();
    }
    m_output->finish();
}

void DrawStage::draw(Job& job)
{
    m_drawing.add(job.index, job.result);
    m_output->add(m_drawing.draw(job.frame.takePicture()));
}

}  // namespace zamcv
