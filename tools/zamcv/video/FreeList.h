// FreeList: objects that only one thread at a time may use (a converter, whose
// scaler and buffers two conversions must not share), lent to each caller and
// made when none is free, so that as many exist as were ever in use at once:
// one for each thread converting. They are not thread_local: MinGW runs a
// thread's thread_local destructors after its storage is gone, and swscale
// then reads freed memory. Private to the video layer.
//
//   FreeList<Converter> converters;
//   // on any thread:
//   converters.use([&](Converter& converter) { converter.convert(frame, out); });
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <utility>

namespace zamcv::video {

template <class T>
class FreeList
{
public:
    // New objects come from `make`.
    explicit FreeList(std::function<T()> make = [] { return T(); })
        : m_make(std::move(make))
    {
    }

    // Calls `work` with an object that no other thread is using, and takes it
    // back afterwards, also when `work` throws.
    template <class Work>
    void use(Work&& work)
    {
        std::list<T> lent = take();
        const GiveBack back{*this, lent};
        std::forward<Work>(work)(lent.front());
    }

private:
    struct GiveBack
    {
        FreeList& list;
        std::list<T>& lent;
        ~GiveBack() { list.give(lent); }
    };

    // A free object, or a new one, alone in a list of its own.
    std::list<T> take()
    {
        std::list<T> lent;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty())
                lent.splice(lent.begin(), m_free, m_free.begin());
        }
        if (lent.empty())
            lent.push_back(m_make());  // outside the lock: making one takes a while
        return lent;
    }

    // Splicing allocates nothing, so giving back cannot fail. The object
    // given back last is lent first, while its memory is still in cache.
    void give(std::list<T>& lent)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_free.splice(m_free.begin(), lent);
    }

    const std::function<T()> m_make;
    std::mutex m_mutex;
    std::list<T> m_free;  // guarded by m_mutex: the objects no thread is using
};

}  // namespace zamcv::video
