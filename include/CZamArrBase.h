// CZamArrBase: ZamLib's reference-counted, copy-on-write array, defined wholly
// inline so that this module builds, shares, grows, detaches and frees array
// payloads itself, through ZamLib's allocation and count functions only.
//
// Copying shares the payload at the cost of one count; writing detaches:
//
//   CZamArrBase<char> a;          // empty: on the shared empty record
//   a.SetSize(4);                 // fresh payload P, nRefs(P) == 1
//   CZamArrBase<char> b(a);       // shares P,        nRefs(P) == 2
//   b.GetBuffer()[0] = 'x';       // b detaches to Q, nRefs(P) == 1, nRefs(Q) == 1
//   a = b;                        // a drops P (freed), shares Q, nRefs(Q) == 2
//
// A payload whose count is negative is locked: it has one holder, is never
// shared, and copying from or into it copies elements.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "ZamLib.h"

// Invariant checks after every change of an array: on in builds without
// NDEBUG, and wherever ZAM_ARRAY_CHECKS is defined as 1 (the tests).
#ifndef ZAM_ARRAY_CHECKS
#  ifdef NDEBUG
#    define ZAM_ARRAY_CHECKS 0
#  else
#    define ZAM_ARRAY_CHECKS 1
#  endif
#endif

// Reports a broken array invariant and stops the program.
[[noreturn]] inline void zamArrayCheckFailed(const char* message)
{
    std::fprintf(stderr, "CZamArrBase: broken invariant: %s\n", message);
    std::abort();
}

inline void zamArrayCheck(bool holds, const char* message)
{
    if (!holds)
        zamArrayCheckFailed(message);
}

template <class T>
class CZamArrBase
{
    static_assert(std::is_trivially_copyable<T>::value,
                  "elements are moved and copied with memcpy");

public:
    CZamArrBase() { _Init(); }
    CZamArrBase(const CZamArrBase& source)
    {
        _Init();
        CZamArrBase::_Copy(source);
    }
    CZamArrBase& operator=(const CZamArrBase& source)
    {
        CZamArrBase::_Copy(source);
        return *this;
    }

protected:
    virtual void _ConstructElements(T*, int) {}
    virtual void _DestructElements(T*, int) {}

public:
    virtual ~CZamArrBase() { _Release(); }

protected:
    virtual void _CopyElements(const T* source, int index, int n)
    {
        std::memcpy(m_pElements + index, source, sizeof(T) * static_cast<unsigned>(n));
    }

public:
    int GetSize() const { return m_nSize; }
    const T* GetData() const { return m_pElements; }

    T* GetBuffer()
    {
        CZamArrBase::_CopyBeforeWrite();
        return m_pElements;
    }

    void SetSize(int n)
    {
        n = std::max(n, 0);
        CZamArrBase::_CopyBeforeWrite();
        _Reserve(n);
        m_nSize = n;
        checkInvariants();
    }

    void _Release()
    {
        if (!m_pElements)
            return;
        dropPayload(m_pData, m_nMaxSize);
        _Init();
        checkInvariants();
    }

    // Detaches from a shared payload, keeping the elements in use. The test is
    // all that runs on a private payload.
    void _CopyBeforeWrite()
    {
        if (m_pElements && isShared())
            detach();
        checkInvariants();
    }

protected:
    // Attaches to the shared empty record; only on an array holding no reference.
    void _Init()
    {
        m_pData = zamGetInitPtrArray();
        m_nMaxSize = 0;
        m_nSize = 0;
        m_pElements = nullptr;
    }

    bool isShared() const { return zamLoadRefCount(&m_pData->nRefs) > 1; }
    bool isLocked() const { return zamLoadRefCount(&m_pData->nRefs) < 0; }

    // A fresh private payload of capacity n and size 0. Only on an array whose
    // reference is already dropped or kept elsewhere (detach keeps the old one).
    // The fields change once both blocks exist, so a refused size leaves the
    // array as it was. The count of 1 is stored last, before any array sees it.
    void _AllocBuffer(int n)
    {
        n = std::max(n, 0);
        if (n == 0) {
            _Init();
            return;
        }
        const unsigned int bytes = byteCount(n);
        auto* const record = static_cast<tZamArrayData*>(ZamArrAlloc(sizeof(tZamArrayData)));
        T* elements;
        try {
            elements = static_cast<T*>(ZamArrAlloc(bytes));
        } catch (...) {
            ZamArrFree(record);
            throw;
        }
        m_pData = record;
        m_nMaxSize = n;
        m_nSize = 0;
        m_pElements = elements;
        record->pData = elements;
        _ConstructElements(elements, n);
        record->nRefs = 1;
        checkInvariants();
    }

    // Room for n elements; the old contents may be lost.
    void _AllocBeforeWrite(int n)
    {
        n = std::max(n, 0);
        if (n <= m_nMaxSize)
            return;
        _Release();
        _AllocBuffer(n);
        checkInvariants();
    }

    // A capacity of at least n, keeping every element; only on a payload that
    // no other array holds.
    void _Reserve(int n)
    {
        n = std::max(n, 0);
        if (!m_pElements) {
            _AllocBuffer(n);
            return;
        }
        if (n <= m_nMaxSize)
            return;
#if ZAM_ARRAY_CHECKS
        zamArrayCheck(!isShared(), "_Reserve on a shared payload");
#endif
        const int oldCapacity = m_nMaxSize;
        T* oldElements = m_pElements;
        T* newElements = static_cast<T*>(ZamArrAlloc(byteCount(n)));
        m_nMaxSize = n;
        m_pElements = newElements;
        m_pData->pData = newElements;
        std::memcpy(newElements, oldElements, sizeof(T) * static_cast<unsigned>(oldCapacity));
        _ConstructElements(newElements + oldCapacity, n - oldCapacity);
        ZamArrFree(oldElements);
        checkInvariants();
    }

    void _Copy(const CZamArrBase& source)
    {
        if (m_pData == source.m_pData)
            return;
        if ((m_pElements && isLocked()) || source.isLocked())
            copyElementsFrom(source);
        else
            shareWith(source);
        checkInvariants();
    }

    // Field order is fixed: the virtual table, then these.
    // Invariants: m_pElements is null exactly when m_pData is the shared empty
    // record (capacity and size 0), otherwise m_pElements == m_pData->pData;
    // 0 <= m_nSize <= m_nMaxSize; sharers agree on all four fields.
    tZamArrayData* m_pData;
    int m_nMaxSize;  // capacity: constructed elements in the storage
    int m_nSize;     // elements in use
    T* m_pElements;

private:
    static_assert(sizeof(int) == 4, "sizes and capacities are 32-bit");

    // The invariants above, checked where ZAM_ARRAY_CHECKS is on. The count of
    // a held payload is never 0: positive while shared or private, negative
    // while locked.
    void checkInvariants() const
    {
#if ZAM_ARRAY_CHECKS
        zamArrayCheck(m_nSize >= 0, "size below 0");
        zamArrayCheck(m_nSize <= m_nMaxSize, "size above capacity");
        if (!m_pElements) {
            zamArrayCheck(m_pData == zamGetInitPtrArray(), "no elements outside the empty record");
            zamArrayCheck(m_nMaxSize == 0, "capacity without elements");
            return;
        }
        zamArrayCheck(m_pData != zamGetInitPtrArray(), "elements on the empty record");
        zamArrayCheck(m_pData->pData == m_pElements, "elements other than the payload's");
        zamArrayCheck(zamLoadRefCount(&m_pData->nRefs) != 0, "a held payload counted 0");
#endif
    }

    // Bytes of n elements; a count whose bytes do not fit ZamArrAlloc's
    // argument is refused rather than given a short block.
    static unsigned int byteCount(int n)
    {
        if (static_cast<unsigned long long>(n) * sizeof(T) > UINT_MAX)
            throw std::bad_array_new_length();
        return static_cast<unsigned int>(n * sizeof(T));
    }

    // Drops one reference to a payload with storage; the last holder destroys
    // the elements, then frees the storage, then the record.
    void dropPayload(tZamArrayData* payload, int capacity)
    {
        if (ZamArrayLockedDecrement(&payload->nRefs) > 0)
            return;
        T* elements = static_cast<T*>(payload->pData);
        _DestructElements(elements, capacity);
        ZamArrFree(elements);
        ZamArrFree(payload);
    }

    // Copies the elements in use into a fresh payload of the same capacity,
    // then lets go of the shared one.
    void detach()
    {
        tZamArrayData* const old = m_pData;
        const T* const oldElements = m_pElements;
        const int size = m_nSize;
        const int capacity = m_nMaxSize;
        _AllocBuffer(capacity);
        _CopyElements(oldElements, 0, size);
        m_nSize = size;
        dropPayload(old, capacity);
    }

    // One side is locked: copy the source's elements in use. A shared target
    // detaches first, so no other array sees the new elements.
    void copyElementsFrom(const CZamArrBase& source)
    {
        CZamArrBase::_CopyBeforeWrite();
        _AllocBeforeWrite(source.m_nSize);
        if (source.m_nSize > 0)
            _CopyElements(source.m_pElements, 0, source.m_nSize);
        m_nSize = source.m_nSize;
    }

    void shareWith(const CZamArrBase& source)
    {
        _Release();
        if (!source.m_pElements)
            return;
        m_pData = source.m_pData;
        m_pElements = source.m_pElements;
        m_nMaxSize = source.m_nMaxSize;
        m_nSize = source.m_nSize;
        ZamArrayLockedIncrement(&m_pData->nRefs);
    }
};
