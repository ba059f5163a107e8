// DrawStage: drawing and writing in line, or on a pool of drawing threads and
// one writing thread, each frame's prepared picture passed from the one to
// the other through a future kept in frame order.
#include "track/DrawStage.h"

#include "detail/BoundedQueue.h"
#include "track/Elapsed.h"

#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zamcv {

namespace {

using Prepared = std::unique_ptr<FrameOutput::Prepared>;

// A frame to draw, and where its picture goes once prepared for the output.
struct Job
{
    FrameMarks marks;
    Frame frame;
    std::promise<Prepared> prepared;
};

}  // namespace

// The threads behind the tracking. Every frame handed on waits in `toWrite`,
// in frame order, for the picture a drawing thread prepares from `toDraw`; so
// the frames in flight are at most those `toWrite` holds, and one being
// written. A failure, of a drawing thread (through the frame's future) or of
// the writing one, ends them all and is kept for the caller.
struct DrawStage::Pool
{
    Pool(FrameOutput& output, int drawingThreads)
        : toDraw(static_cast<std::size_t>(drawingThreads)),
          toWrite(static_cast<std::size_t>(drawingThreads) + detail::framesInFlight)
    {
        threads.reserve(static_cast<std::size_t>(drawingThreads) + 1);
        try {
            threads.emplace_back([this, &output] { write(output); });
            for (int i = 0; i < drawingThreads; ++i)
                threads.emplace_back([this, &output] { draw(output); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Pool() { stop(); }

    // Passes a frame on, or raises the failure that ended the pool.
    void hand(FrameMarks marks, Frame frame)
    {
        Job job{std::move(marks), std::move(frame), {}};
        if (!toWrite.push(job.prepared.get_future()) || !toDraw.push(std::move(job)))
            raiseFailure();
    }

    void draw(FrameOutput& output)
    {
        while (std::optional<Job> job = toDraw.pop()) {
            try {
                job->prepared.set_value(
                    output.prepare(job->marks.draw(job->frame.takePicture()), job->frame.time));
            } catch (...) {
                job->prepared.set_exception(std::current_exception());
            }
        }
    }

    void write(FrameOutput& output)
    {
        try {
            while (std::optional<std::future<Prepared>> next = toWrite.pop())
                output.write(next->get());
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                failure = std::current_exception();
            }
            stopQueues();  // releases the caller waiting for room, and the drawing threads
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

    // Lets the threads draw and write what they were given, then ends them.
    void drain()
    {
        toDraw.close();
        toWrite.close();
        join();
    }

    void stop()
    {
        stopQueues();
        join();
    }

    void stopQueues()
    {
        toDraw.cancel();
        toWrite.cancel();
    }

    void join()
    {
        for (std::thread& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    detail::BoundedQueue<Job> toDraw;
    detail::BoundedQueue<std::future<Prepared>> toWrite;  // in frame order
    std::mutex mutex;
    std::exception_ptr failure;        // the writing thread's, guarded by mutex
    std::vector<std::thread> threads;  // started last
};

DrawStage::DrawStage(std::unique_ptr<FrameOutput> output, int trail, bool overlay,
                     int drawingThreads)
    : m_output(std::move(output)),
      m_drawing(trail, overlay),
      m_pool(drawingThreads > 0 ? std::make_unique<Pool>(*m_output, drawingThreads) : nullptr)
{
}

DrawStage::~DrawStage() = default;

std::optional<DrawStage::Drawn> DrawStage::add(int index, const FrameResult& result, Frame frame)
{
    if (!m_pool)
        return drawInLine(index, result, std::move(frame));
    m_pool->raiseFailure();
    m_pool->hand(m_drawing.add(index, result), std::move(frame));
    return std::nullopt;
}

void DrawStage::finish()
{
    if (m_pool) {
        m_pool->drain();
        m_pool->raiseFailure();
    }
    if (m_output)
        m_output->finish();
}

DrawStage::Drawn DrawStage::drawInLine(int index, const FrameResult& result, Frame frame)
{
    auto begin = Clock::now();
    Drawn drawn{m_drawing.add(index, result).draw(frame.takePicture()), 0, 0};
    drawn.drawMs = millisecondsSince(begin);
    begin = Clock::now();
    if (m_output)
        m_output->add(drawn.picture, frame.time);
    drawn.writeMs = millisecondsSince(begin);
    return drawn;
}

}  // namespace zamcv
