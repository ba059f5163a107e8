// Atomic changes of a share count, in each compiler's own form: the __atomic
// builtins of GCC and Clang, the Interlocked intrinsics on MSVC (whose operand
// type, long, is why ZamRefCount is long on Windows). C++17 has no portable
// atomic access to a plain integer field; std::atomic_ref is C++20.
#pragma once

#include "ZamLib.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

// Adds one and returns the new count. Relaxed: a new sharer only needs the
// payload that the holder it copies from already sees.
inline ZamRefCount zamAtomicIncrement(ZamRefCount* pnRefs)
{
#if defined(_MSC_VER)
    return _InterlockedIncrement(pnRefs);  // a full barrier, stronger than needed
#elif defined(__GNUC__)
    return __atomic_add_fetch(pnRefs, 1, __ATOMIC_RELAXED);
#else
#error "no atomic increment known for this compiler"
#endif
}

// Subtracts one and returns the new count. Acquire-release: the holder that
// drops the count to 0 sees every other holder's last use before it frees.
inline ZamRefCount zamAtomicDecrement(ZamRefCount* pnRefs)
{
#if defined(_MSC_VER)
    return _InterlockedDecrement(pnRefs);
#elif defined(__GNUC__)
    return __atomic_sub_fetch(pnRefs, 1, __ATOMIC_ACQ_REL);
#else
#error "no atomic decrement known for this compiler"
#endif
}
