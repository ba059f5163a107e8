// Pipeline: a bounded queue, and the read-ahead and write-behind stages built on it.
#include "output/Pipeline.h"

#include "cli/Signals.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace zamcv {

namespace {

// Frames in flight per queue: enough to absorb a slow frame, little memory.
const std::size_t queueFrames = 4;

// A first-in first-out queue of at most `capacity` items between one producer
// and one consumer. close() ends it after the items pushed so far; cancel()
// also drops them and releases a waiting producer.
template <class Item>
class BoundedQueue
{
public:
    explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {}

    // False once the queue is cancelled: the item is not wanted.
    bool push(Item item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_cancelled || m_items.size() < m_capacity; });
        if (m_cancelled)
            return false;
        m_items.push_back(std::move(item));
        m_notEmpty.notify_one();
        return true;
    }

    // The next item, or nothing once the queue is closed and empty, or cancelled.
    std::optional<Item> pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_cancelled || m_closed || !m_items.empty(); });
        if (m_cancelled || m_items.empty())
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_notFull.notify_one();
        return item;
    }

    void close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
    }

    void cancel()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        m_items.clear();
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

private:
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<Item> m_items;
    bool m_closed = false;
    bool m_cancelled = false;
};

// A frame, or the failure that ended the input in its place.
struct ReadResult
{
    std::optional<Frame> frame;
    std::exception_ptr error;
};

class ReadAhead : public FrameSource
{
public:
    explicit ReadAhead(std::unique_ptr<FrameSource> source)
        : m_source(std::move(source)),
          m_expected(m_source->expectedFrames()),
          m_fps(m_source->framesPerSecond()),
          m_description(m_source->description()),
          m_files(m_source->files()),
          m_queue(queueFrames),
          m_reader([this] { read(); })
    {
    }
    ~ReadAhead() override
    {
        m_queue.cancel();
        m_reader.join();
    }

    int expectedFrames() const override { return m_expected; }
    double framesPerSecond() const override { return m_fps; }
    std::string description() const override { return m_description; }
    std::vector<std::filesystem::path> files() const override { return m_files; }
    // Asked only after the last frame, when the reader has stopped.
    std::string shortfall() const override { return m_ended ? m_source->shortfall() : ""; }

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
    std::string lastFrameName() const override { return m_description; }

private:
    void read()
    {
        for (;;) {
            ReadResult result;
            try {
                stopIfAsked();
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
    const int m_expected;
    const double m_fps;
    const std::string m_description;
    const std::vector<std::filesystem::path> m_files;
    bool m_ended = false;
    BoundedQueue<ReadResult> m_queue;
    std::thread m_reader;  // started last, once everything it uses exists
};

class WriteBehind : public FrameOutput
{
public:
    explicit WriteBehind(std::unique_ptr<FrameOutput> output)
        : m_output(std::move(output)), m_queue(queueFrames), m_writer([this] { write(); })
    {
    }
    ~WriteBehind() override { stop(); }

    void add(const CZamImg8u& frame) override
    {
        raiseFailure();
        m_queue.push(frame);
    }
    void finish() override
    {
        m_queue.close();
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
        if (m_writer.joinable())
            m_writer.join();
    }

    std::unique_ptr<FrameOutput> m_output;
    BoundedQueue<CZamImg8u> m_queue;
    std::mutex m_mutex;
    std::exception_ptr m_failure;  // the writer's, guarded by m_mutex
    std::thread m_writer;          // started last
};

}  // namespace

std::unique_ptr<FrameSource> readAhead(std::unique_ptr<FrameSource> source)
{
    return std::make_unique<ReadAhead>(std::move(source));
}

std::unique_ptr<FrameOutput> writeBehind(std::unique_ptr<FrameOutput> output)
{
    return std::make_unique<WriteBehind>(std::move(output));
}

}  // namespace zamcv
