// ZamLib's array functions: storage blocks, atomic share counts, the shared
// empty record, and running totals of all of them.
#include "ZamLib.h"
#include "ZamAtomic.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

// Read-only: an array that wrongly wrote to the empty record faults at once.
const tZamArrayData kEmptyRecord = {nullptr, 1};

std::atomic<unsigned int> g_allocLimit{UINT_MAX};

std::atomic<long long> g_allocs{0};
std::atomic<long long> g_frees{0};
std::atomic<long long> g_increments{0};
std::atomic<long long> g_decrements{0};

void count(std::atomic<long long>& total)
{
    total.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void* ZamArrAlloc(unsigned int bytes)
{
    if (bytes > g_allocLimit.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    count(g_allocs);
    return block;
}

void ZamArrFree(void* block)
{
    count(g_frees);
    std::free(block);
}

int ZamArrayLockedIncrement(ZamRefCount* pnRefs)
{
    count(g_increments);
    return zamAtomicIncrement(pnRefs);
}

int ZamArrayLockedDecrement(ZamRefCount* pnRefs)
{
    count(g_decrements);
    return zamAtomicDecrement(pnRefs);
}

void zamSetArrAllocLimit(unsigned int bytes)
{
    g_allocLimit.store(bytes, std::memory_order_relaxed);
}

tZamArrayData* zamGetInitPtrArray()
{
    return const_cast<tZamArrayData*>(&kEmptyRecord);
}

tZamArrStats zamGetArrStats()
{
    return {g_allocs.load(std::memory_order_relaxed), g_frees.load(std::memory_order_relaxed),
            g_increments.load(std::memory_order_relaxed),
            g_decrements.load(std::memory_order_relaxed)};
}
