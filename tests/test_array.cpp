// The shared array: what each operation does in each state (empty, private,
// shared, locked) to sizes, storage, share counts and ZamLib's blocks; the
// element operations, assignment, swap and refused sizes; and random sequences
// of operations checked against a plain model.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using zamtest::ArrCounter;
using zamtest::capacityOf;
using zamtest::onEmptyRecord;
using zamtest::payloadOf;
using zamtest::refsOf;

namespace {

using Point = Tmpl2DPoint<float>;
using Probe = zamtest::ArrayProbe<Point>;

// Gives every element up to the capacity the x values first, first + 1, ...
// (y is -x), then sets the size.
void fill(CZamArrBase<Point>& array, int capacity, int size, float first)
{
    // On an empty array this allocates exactly `capacity` elements. The second SetSize then lowers
    // the size but keeps the storage, so fill(array, 5, 3, 1) leaves capacity 5, size 3 and x
    // 1..5, with 4 and 5 sitting beyond the size. The growth cases below rely on those two
    // leftovers.
    array.SetSize(capacity);
    Point* elements = array.GetBuffer();
    for (int i = 0; i < capacity; ++i)
        elements[i] = {first + static_cast<float>(i), -(first + static_cast<float>(i))};
    array.SetSize(size);
}

// A negative count marks a payload that only its one holder may use.
void lock(CZamArrBase<Point>& array)
{
    // This writes straight into the payload, so the array must already have one of its own: an
    // empty array holds the shared empty record, and a count of -1 there would reach every other
    // empty array.
    payloadOf(array)->nRefs = -1;
}

// Zero works as the marker because the fills here start at 1, 11 and 21 and count upwards, so no x
// value that a case wants checked is 0.
const float kAny = 0;  // an element whose value is unspecified

// The x values of the elements in use, kAny where `expected` allows any value.
std::vector<float> valuesOf(const CZamArrBase<Point>& array, const std::vector<float>& expected)
{
    std::vector<float> values;
    for (int i = 0; i < array.GetSize(); ++i) {
        // Positions past the end of `expected` count as known, so surplus elements show up as a
        // length mismatch, and passing {} returns every real x. A kAny position yields kAny on
        // both sides and therefore compares equal whatever the storage holds.
        const bool known = i >= static_cast<int>(expected.size()) || expected[i] != kAny;
        values.push_back(known ? array.GetData()[i].x : kAny);
    }
    return values;
}

// Share count changes are tallied next to the block traffic because a wrong count can leave sizes
// and values correct and show itself only when the last holder goes.
struct Calls
{
    long long allocs, frees, increments, decrements;
};

// The counter's totals run from its construction and reading them does not reset them, so where a
// test starts its counter decides which calls are included.
Calls callsSince(const ArrCounter& counter)
{
    return {counter.allocs(), counter.frees(), counter.increments(), counter.decrements()};
}

bool operator==(const Calls& a, const Calls& b)
{
    return a.allocs == b.allocs && a.frees == b.frees && a.increments == b.increments &&
           a.decrements == b.decrements;
}

// GoogleTest prints a failed EXPECT_EQ through this operator; without it the report would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Calls& c)
{
    return out << "{allocs " << c.allocs << ", frees " << c.frees << ", increments "
               << c.increments << ", decrements " << c.decrements << "}";
}

// --- Each operation in each state -------------------------------------------

enum class State { Empty, Private, Shared, Locked };

// Arrays that the copy operations take from; built before each case is counted.
struct Sources
{
    // Against a target of capacity 5, locked4 fits into the existing storage and locked6 does not,
    // which separates copying in place from allocating anew. private2 can be shared. The ranges
    // 11.. and 21.. differ from the start array's 1..5, so a value tells where it came from.
    Sources()
    {
        fill(locked4, 4, 4, 11);
        lock(locked4);
        fill(locked6, 6, 6, 11);
        lock(locked6);
        fill(private2, 4, 2, 21);
    }
    Probe empty;
    Probe locked4;   // x 11..14
    Probe locked6;   // x 11..16
    Probe private2;  // capacity 4, x 21, 22
};

using Apply = void (*)(Probe& array, Probe& partner, Sources& sources);

// The operation is a plain function pointer, so captureless lambdas and template instances both
// fit and the case table needs no state beyond its rows.
struct Operation
{
    const char* name;
    Apply apply;
};

// The size is a template argument because an Apply pointer has no room for a captured value:
// setSize<5> and setSize<8> are two separate functions with the same signature.
template <int n>
void setSize(Probe& array, Probe&, Sources&)
{
    array.SetSize(n);
}
template <int n>
void reserve(Probe& array, Probe&, Sources&)
{
    array._Reserve(n);
}
template <int n>
void allocBuffer(Probe& array, Probe&, Sources&)
{
    array._AllocBuffer(n);
}
template <int n>
void allocBeforeWrite(Probe& array, Probe&, Sources&)
{
    array._AllocBeforeWrite(n);
}
// The template argument is a pointer to a member of Sources, so the row picks which source to use
// while the Sources object itself is built afresh for each case.
template <Probe Sources::*source>
void copyFrom(Probe& array, Probe&, Sources& sources)
{
    array._Copy(sources.*source);
}

const Operation kGetBuffer{"GetBuffer", [](Probe& a, Probe&, Sources&) { a.GetBuffer(); }};
const Operation kRelease{"_Release", [](Probe& a, Probe&, Sources&) { a._Release(); }};
const Operation kCopyFromItself{"copy from itself", [](Probe& a, Probe&, Sources&) { a._Copy(a); }};
// This has a meaning of its own in the shared state, where the partner holds the same payload.
// Source and target then already agree, so the row expects no call and a count that stays at 2.
const Operation kCopyFromPartner{"copy from its sharer",
                                 [](Probe& a, Probe& partner, Sources&) { a._Copy(partner); }};
const Operation kCopyFromEmpty{"copy from empty", copyFrom<&Sources::empty>};
const Operation kCopyFromLocked4{"copy from locked, size 4", copyFrom<&Sources::locked4>};
const Operation kCopyFromLocked6{"copy from locked, size 6", copyFrom<&Sources::locked6>};
const Operation kCopyFromPrivate2{"copy from private, size 2", copyFrom<&Sources::private2>};

// What the array holds afterwards.
enum class Holds
{
    Nothing,  // the shared empty record
    Same,     // its old payload and storage
    Grown,    // its old payload record, with new storage
    Fresh,    // a new private payload
    Source,   // the private source's payload, shared
};

struct StateCase
{
    State state;
    Operation operation;
    int size, capacity;
    Holds holds;
    // This needs exactly `size` entries, since valuesOf returns one entry per element in use and
    // the two vectors are compared whole. Unspecified elements still take a place, as kAny.
    std::vector<float> values;  // x of the elements in use
    // A payload is two blocks, a record and its storage. Detaching costs {2, 0, 0, 1} and growing
    // in place {1, 1, 0, 0}, so a shared SetSize(8) is their sum, {3, 1, 0, 1}. Copying locked6
    // into a shared array gives {4, 2, 0, 2}: it detaches, finds capacity 5 too small for 6, drops
    // the new payload and allocates another.
    Calls calls;
};

// Every non-empty start has capacity 5, size 3 and x 1..5 in its storage.
const StateCase kStateCases[] = {
    {State::Empty, kRelease, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, kGetBuffer, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, {"SetSize(0)", setSize<0>}, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, {"SetSize(-4)", setSize<-4>}, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, {"SetSize(5)", setSize<5>}, 5, 5, Holds::Fresh, {kAny, kAny, kAny, kAny, kAny},
     {2, 0, 0, 0}},
    {State::Empty, {"_AllocBuffer(4)", allocBuffer<4>}, 0, 4, Holds::Fresh, {}, {2, 0, 0, 0}},
    {State::Empty, {"_AllocBuffer(-1)", allocBuffer<-1>}, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, {"_Reserve(4)", reserve<4>}, 0, 4, Holds::Fresh, {}, {2, 0, 0, 0}},
    {State::Empty, {"_Reserve(-1)", reserve<-1>}, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, {"_AllocBeforeWrite(4)", allocBeforeWrite<4>}, 0, 4, Holds::Fresh, {},
     {2, 0, 0, 0}},
    {State::Empty, {"_AllocBeforeWrite(-2)", allocBeforeWrite<-2>}, 0, 0, Holds::Nothing, {},
     {0, 0, 0, 0}},
    {State::Empty, kCopyFromEmpty, 0, 0, Holds::Nothing, {}, {0, 0, 0, 0}},
    {State::Empty, kCopyFromLocked6, 6, 6, Holds::Fresh, {11, 12, 13, 14, 15, 16}, {2, 0, 0, 0}},
    {State::Empty, kCopyFromPrivate2, 2, 4, Holds::Source, {21, 22}, {0, 0, 1, 0}},

    {State::Private, kGetBuffer, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Private, {"SetSize(2)", setSize<2>}, 2, 5, Holds::Same, {1, 2}, {0, 0, 0, 0}},
    {State::Private, {"SetSize(5)", setSize<5>}, 5, 5, Holds::Same, {1, 2, 3, 4, 5},
     {0, 0, 0, 0}},
    {State::Private, {"SetSize(8)", setSize<8>}, 8, 8, Holds::Grown,
     {1, 2, 3, 4, 5, kAny, kAny, kAny}, {1, 1, 0, 0}},
    {State::Private, {"SetSize(0)", setSize<0>}, 0, 5, Holds::Same, {}, {0, 0, 0, 0}},
    {State::Private, {"SetSize(-4)", setSize<-4>}, 0, 5, Holds::Same, {}, {0, 0, 0, 0}},
    {State::Private, {"_Reserve(4)", reserve<4>}, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Private, {"_Reserve(8)", reserve<8>}, 3, 8, Holds::Grown, {1, 2, 3}, {1, 1, 0, 0}},
    {State::Private, {"_Reserve(-1)", reserve<-1>}, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Private, {"_AllocBeforeWrite(5)", allocBeforeWrite<5>}, 3, 5, Holds::Same, {1, 2, 3},
     {0, 0, 0, 0}},
    {State::Private, {"_AllocBeforeWrite(8)", allocBeforeWrite<8>}, 0, 8, Holds::Fresh, {},
     {2, 2, 0, 1}},
    {State::Private, {"_AllocBeforeWrite(-2)", allocBeforeWrite<-2>}, 3, 5, Holds::Same,
     {1, 2, 3}, {0, 0, 0, 0}},
    {State::Private, kRelease, 0, 0, Holds::Nothing, {}, {0, 2, 0, 1}},
    {State::Private, kCopyFromItself, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Private, kCopyFromEmpty, 0, 0, Holds::Nothing, {}, {0, 2, 0, 1}},
    {State::Private, kCopyFromLocked4, 4, 5, Holds::Same, {11, 12, 13, 14}, {0, 0, 0, 0}},
    {State::Private, kCopyFromLocked6, 6, 6, Holds::Fresh, {11, 12, 13, 14, 15, 16},
     {2, 2, 0, 1}},
    {State::Private, kCopyFromPrivate2, 2, 4, Holds::Source, {21, 22}, {0, 2, 1, 1}},

    // Detaching copies the elements in use only.
    {State::Shared, kGetBuffer, 3, 5, Holds::Fresh, {1, 2, 3}, {2, 0, 0, 1}},
    {State::Shared, {"SetSize(2)", setSize<2>}, 2, 5, Holds::Fresh, {1, 2}, {2, 0, 0, 1}},
    {State::Shared, {"SetSize(5)", setSize<5>}, 5, 5, Holds::Fresh, {1, 2, 3, kAny, kAny},
     {2, 0, 0, 1}},
    {State::Shared, {"SetSize(8)", setSize<8>}, 8, 8, Holds::Fresh,
     {1, 2, 3, kAny, kAny, kAny, kAny, kAny}, {3, 1, 0, 1}},
    {State::Shared, {"SetSize(-4)", setSize<-4>}, 0, 5, Holds::Fresh, {}, {2, 0, 0, 1}},
    {State::Shared, {"_AllocBeforeWrite(8)", allocBeforeWrite<8>}, 0, 8, Holds::Fresh, {},
     {2, 0, 0, 1}},
    {State::Shared, kRelease, 0, 0, Holds::Nothing, {}, {0, 0, 0, 1}},
    {State::Shared, kCopyFromPartner, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Shared, kCopyFromEmpty, 0, 0, Holds::Nothing, {}, {0, 0, 0, 1}},
    // A shared target detaches before locked elements are copied into it.
    {State::Shared, kCopyFromLocked4, 4, 5, Holds::Fresh, {11, 12, 13, 14}, {2, 0, 0, 1}},
    {State::Shared, kCopyFromLocked6, 6, 6, Holds::Fresh, {11, 12, 13, 14, 15, 16},
     {4, 2, 0, 2}},
    {State::Shared, kCopyFromPrivate2, 2, 4, Holds::Source, {21, 22}, {0, 0, 1, 1}},

    {State::Locked, kGetBuffer, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Locked, {"SetSize(2)", setSize<2>}, 2, 5, Holds::Same, {1, 2}, {0, 0, 0, 0}},
    {State::Locked, {"SetSize(8)", setSize<8>}, 8, 8, Holds::Grown,
     {1, 2, 3, 4, 5, kAny, kAny, kAny}, {1, 1, 0, 0}},
    {State::Locked, {"_AllocBeforeWrite(8)", allocBeforeWrite<8>}, 0, 8, Holds::Fresh, {},
     {2, 2, 0, 1}},
    {State::Locked, kRelease, 0, 0, Holds::Nothing, {}, {0, 2, 0, 1}},
    {State::Locked, kCopyFromItself, 3, 5, Holds::Same, {1, 2, 3}, {0, 0, 0, 0}},
    {State::Locked, kCopyFromEmpty, 0, 5, Holds::Same, {}, {0, 0, 0, 0}},
    {State::Locked, kCopyFromLocked4, 4, 5, Holds::Same, {11, 12, 13, 14}, {0, 0, 0, 0}},
    {State::Locked, kCopyFromLocked6, 6, 6, Holds::Fresh, {11, 12, 13, 14, 15, 16},
     {2, 2, 0, 1}},
    {State::Locked, kCopyFromPrivate2, 2, 5, Holds::Same, {21, 22}, {0, 0, 0, 0}},
};

const char* nameOf(State state)
{
    switch (state) {
    case State::Empty: return "empty";
    case State::Private: return "private";
    case State::Shared: return "shared";
    case State::Locked: return "locked";
    }
    // The switch names every State, so this is reached only by a value outside the enumeration; it
    // keeps the function from ending without a return value.
    return "?";
}

// Shared is 2 for the array and its partner. The default also covers Empty, but no Empty row
// expects Same or Grown, so that value is not compared with the empty record's count.
ZamRefCount startCount(State state)
{
    switch (state) {
    case State::Shared: return 2;
    case State::Locked: return -1;
    default: return 1;
    }
}

// The start array, and for a shared start the other holder of its payload.
void prepare(State state, Probe& array, Probe& partner)
{
    // Both arrays stay default-constructed here, which is the empty state itself.
    if (state == State::Empty)
        return;
    // Filling comes before sharing and locking. If the partner took its copy first it would hold
    // the empty record, and the fill would then give this array a payload of its own that nobody
    // shares.
    fill(array, 5, 3, 1);
    if (state == State::Shared)
        partner._Copy(array);
    if (state == State::Locked)
        lock(array);
}

// The old pointers serve as identities and are only compared: after a release or a growth they may
// name freed memory, so nothing here may read through them.
void expectHolding(const StateCase& c, const Probe& array, const tZamArrayData* oldPayload,
                   const Point* oldElements, const Sources& sources)
{
    switch (c.holds) {
    case Holds::Nothing:
        EXPECT_TRUE(onEmptyRecord(array));
        EXPECT_EQ(array.GetData(), nullptr);
        return;
    case Holds::Same:
        EXPECT_EQ(payloadOf(array), oldPayload);
        EXPECT_EQ(array.GetData(), oldElements);
        EXPECT_EQ(refsOf(array), startCount(c.state));
        break;
    case Holds::Grown:
        EXPECT_EQ(payloadOf(array), oldPayload);
        // The inequality is dependable only while growth allocates the new block before it frees
        // the old one; otherwise the allocator could hand back the same address. The out-of-memory
        // test needs that same order.
        EXPECT_NE(array.GetData(), oldElements);
        EXPECT_EQ(refsOf(array), startCount(c.state));
        break;
    case Holds::Fresh:
        // The payload is not compared with the old one, because a new record may land on an
        // address that was just freed. The call counts of the row show that it was really
        // allocated.
        EXPECT_FALSE(onEmptyRecord(array));
        EXPECT_EQ(refsOf(array), 1);
        break;
    case Holds::Source:
        EXPECT_EQ(payloadOf(array), payloadOf(sources.private2));
        // The two holders are the source in `sources` and the array under test.
        EXPECT_EQ(refsOf(array), 2);
        break;
    }
    // The pointer the array hands out and the one in its payload must agree after growth and
    // detaching too; if one were left behind, it would point to the old storage.
    EXPECT_EQ(array.GetData(), payloadOf(array)->pData);
}

// The sharer keeps the old storage, size and elements, whatever happens to the array.
void expectPartnerUntouched(const StateCase& c, const Probe& array, const Probe& partner,
                            const tZamArrayData* oldPayload, const Point* oldElements)
{
    // For the other states prepare leaves the partner alone, so it must still be on the empty
    // record.
    if (c.state != State::Shared) {
        EXPECT_TRUE(onEmptyRecord(partner));
        return;
    }
    // Comparing addresses is reliable here: the partner keeps the old payload alive, so a new
    // record cannot take its place. If the array still holds it the count is 2, otherwise the
    // partner is the one holder left.
    const bool stillShared = payloadOf(array) == oldPayload;
    EXPECT_EQ(payloadOf(partner), oldPayload);
    EXPECT_EQ(partner.GetData(), oldElements);
    EXPECT_EQ(refsOf(partner), stillShared ? 2 : 1);
    EXPECT_EQ(partner.GetSize(), 3);
    EXPECT_EQ(capacityOf(partner), 5);
    EXPECT_EQ(valuesOf(partner, {}), (std::vector<float>{1, 2, 3}));
}

// Copying from a locked source must leave its count at -1, since any other value would make the
// payload look shareable. The private source gains a holder just in the rows that expect
// Holds::Source.
void expectSourcesUntouched(const StateCase& c, const Sources& sources)
{
    EXPECT_EQ(refsOf(sources.locked4), -1);
    EXPECT_EQ(refsOf(sources.locked6), -1);
    EXPECT_EQ(refsOf(sources.private2), c.holds == Holds::Source ? 2 : 1);
    EXPECT_EQ(valuesOf(sources.locked4, {}), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ(valuesOf(sources.locked6, {}), (std::vector<float>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(valuesOf(sources.private2, {}), (std::vector<float>{21, 22}));
}

// Each row runs on newly built objects, so no case depends on the one before. A locked target
// stands apart: it copies elements into its own storage even from a shareable source, and copying
// from an empty one leaves it size 0 with capacity 5 instead of dropping its payload.
TEST(SharedArray, OperationsOnEachStateSettleSizeStorageAndCounts)
{
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(std::string(nameOf(c.state)) + ": " + c.operation.name);
        // This counter starts before the sources are built and is read after the inner scope has
        // destroyed everything, so it balances the blocks of the whole case, setup included.
        const ArrCounter whole;
        {
            Sources sources;
            Probe array;
            Probe partner;
            prepare(c.state, array, partner);
            // Both pointers must be taken before the operation, which may replace the payload, the
            // storage or both.
            const tZamArrayData* oldPayload = payloadOf(array);
            const Point* oldElements = array.GetData();

            // Starting the count here keeps the blocks allocated by Sources and prepare out of the
            // numbers compared with the row.
            const ArrCounter counter;
            c.operation.apply(array, partner, sources);

            EXPECT_EQ(callsSince(counter), c.calls);
            EXPECT_EQ(array.GetSize(), c.size);
            EXPECT_EQ(capacityOf(array), c.capacity);
            EXPECT_EQ(valuesOf(array, c.values), c.values);
            expectHolding(c, array, oldPayload, oldElements, sources);
            expectPartnerUntouched(c, array, partner, oldPayload, oldElements);
            expectSourcesUntouched(c, sources);
        }
        EXPECT_EQ(whole.allocs(), whole.frees());
    }
}

// --- Construction, destruction, assignment -----------------------------------

TEST(SharedArray, DefaultArrayHoldsTheEmptyRecordAndDiesWithoutACall)
{
    const ArrCounter counter;
    {
        const CZamPointArray array;
        EXPECT_TRUE(onEmptyRecord(array));
        EXPECT_EQ(array.GetSize(), 0);
        EXPECT_EQ(capacityOf(array), 0);
        EXPECT_EQ(array.GetData(), nullptr);
    }
    // This is read after the scope closes so that the destructor is included: the array must
    // neither count nor free the empty record.
    EXPECT_EQ(counter.calls(), 0);
}

struct CopyCase
{
    State state;
    bool shares;  // holds the source's payload (the empty record for an empty source)
    int capacity;
    Calls calls;
};

// A locked payload belongs to one holder, so a copy needs its own. That copy gets capacity 3, the
// size in use, and not the source's 5, unlike a detach, which keeps the capacity.
TEST(SharedArray, CopyConstructionSharesUnlessTheSourceIsLocked)
{
    const CopyCase cases[] = {
        {State::Empty, true, 0, {0, 0, 0, 0}},
        {State::Private, true, 5, {0, 0, 1, 0}},
        {State::Shared, true, 5, {0, 0, 1, 0}},
        {State::Locked, false, 3, {2, 0, 0, 0}},  // a fresh payload for the elements in use
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(nameOf(c.state));
        Probe source;
        Probe partner;
        prepare(c.state, source, partner);
        const ArrCounter counter;
        const CZamPointArray copy(source);

        EXPECT_EQ(callsSince(counter), c.calls);
        EXPECT_EQ(copy.GetSize(), source.GetSize());
        EXPECT_EQ(capacityOf(copy), c.capacity);
        EXPECT_EQ(payloadOf(copy) == payloadOf(source), c.shares);
        EXPECT_EQ(copy.GetData() == source.GetData(), c.shares);
        EXPECT_EQ(valuesOf(copy, {}), valuesOf(source, {}));
        EXPECT_EQ(onEmptyRecord(copy), c.state == State::Empty);
        // The new copy adds one holder: 1 becomes 2 for a private source and 2 becomes 3 for a
        // shared one. Empty is left out because holding the empty record is not counted.
        if (c.state == State::Private || c.state == State::Shared) {
            EXPECT_EQ(refsOf(copy), startCount(c.state) + 1);
        }
        if (c.state == State::Locked) {
            EXPECT_EQ(refsOf(copy), 1);
            EXPECT_EQ(refsOf(source), -1);
        }
    }
}

TEST(SharedArray, AssignmentSharesAndFreesTheOldPayload)
{
    CZamPointArray target;
    CZamPointArray source;
    fill(target, 5, 3, 1);
    fill(source, 4, 2, 21);
    const ArrCounter counter;

    target = source;
    // The target was the last holder of its old payload, so giving it up takes one decrement and
    // two frees, record and storage. Taking the source's payload is one increment and allocates
    // nothing.
    EXPECT_EQ(callsSince(counter), (Calls{0, 2, 1, 1}));
    EXPECT_EQ(payloadOf(target), payloadOf(source));
    EXPECT_EQ(refsOf(source), 2);
    EXPECT_EQ(target.GetSize(), 2);
    EXPECT_EQ(capacityOf(target), 4);

    // Assigning through a reference is still self-assignment, without the form `target = target`
    // that some compilers warn about.
    const CZamPointArray& itself = target;
    target = itself;
    // The totals are the same as after the first assignment, which means that assigning to itself
    // made no call at all, not merely calls that cancel out.
    EXPECT_EQ(callsSince(counter), (Calls{0, 2, 1, 1}));
    EXPECT_EQ(refsOf(source), 2);
}

TEST(SharedArray, SwapExchangesPayloadsWithoutCopying)
{
    CZamPointArray a;
    CZamPointArray b;
    fill(a, 5, 3, 1);
    fill(b, 4, 2, 21);
    const tZamArrayData* payloadA = payloadOf(a);
    const tZamArrayData* payloadB = payloadOf(b);
    const ArrCounter counter;

    std::swap(a, b);

    EXPECT_EQ(counter.allocs(), 0);
    EXPECT_EQ(counter.frees(), 0);
    // The counts need only balance, so the test does not depend on how many steps std::swap takes.
    // With one temporary copy and two assignments there are three of each, and no count reaches
    // zero on the way because each payload always has another holder at that moment.
    EXPECT_EQ(counter.increments(), counter.decrements());
    EXPECT_EQ(payloadOf(a), payloadB);
    EXPECT_EQ(payloadOf(b), payloadA);
    EXPECT_EQ(refsOf(a), 1);
    EXPECT_EQ(refsOf(b), 1);
    EXPECT_EQ(valuesOf(a, {}), (std::vector<float>{21, 22}));
    EXPECT_EQ(valuesOf(b, {}), (std::vector<float>{1, 2, 3}));
}

// Sizes whose bytes exceed ZamArrAlloc's unsigned 32-bit argument are refused
// before anything is allocated, instead of getting a short block.
TEST(SharedArray, RefusesSizesWhoseBytesDoNotFitAnAllocation)
{
    // The second value is the smallest count whose bytes no longer fit. With two four-byte floats
    // a point has 8 bytes: 4294967295 / 8 + 1 = 536870912 points need 2^32 bytes, which an
    // unsigned 32-bit argument would turn into 0.
    const int tooLarge[] = {INT_MAX, static_cast<int>(UINT_MAX / sizeof(Point) + 1)};
    for (State state : {State::Empty, State::Private, State::Locked}) {
        for (int n : tooLarge) {
            SCOPED_TRACE(std::string(nameOf(state)) + ", SetSize(" + std::to_string(n) + ")");
            Probe array;
            Probe partner;
            prepare(state, array, partner);
            const tZamArrayData* payload = payloadOf(array);
            const Point* elements = array.GetData();
            const ArrCounter counter;

            EXPECT_THROW(array.SetSize(n), std::bad_array_new_length);
            // No block and no share count may have been touched when the exception leaves, so the
            // checks that follow find the payload, storage, size and capacity of the start.
            EXPECT_EQ(counter.calls(), 0);
            EXPECT_EQ(payloadOf(array), payload);
            EXPECT_EQ(array.GetData(), elements);
            EXPECT_EQ(array.GetSize(), state == State::Empty ? 0 : 3);
            EXPECT_EQ(capacityOf(array), state == State::Empty ? 0 : 5);
        }
    }
}

// Lowers ZamArrAlloc's limit for one scope, so that memory runs out on purpose.
struct AllocLimit
{
    explicit AllocLimit(unsigned int bytes) { zamSetArrAllocLimit(bytes); }
    // The destructor lifts the limit even when the scope is left by an exception. It restores
    // UINT_MAX and not the previous limit, so these objects must not be nested: the end of the
    // inner one would cancel the outer one.
    ~AllocLimit() { zamSetArrAllocLimit(UINT_MAX); }
    // A copy would lift the limit as soon as it was destroyed, while the original is still meant
    // to hold it.
    AllocLimit(const AllocLimit&) = delete;
    AllocLimit& operator=(const AllocLimit&) = delete;
};

struct OutOfMemory
{
    State state;
    const char* what;
    void (*apply)(Probe&);
};

// Each fails at an element block after any record it needs was allocated.
const OutOfMemory kOutOfMemory[] = {
    {State::Empty, "SetSize(100)", [](Probe& a) { a.SetSize(100); }},
    {State::Empty, "_AllocBuffer(100)", [](Probe& a) { a._AllocBuffer(100); }},
    {State::Private, "SetSize(100), growing", [](Probe& a) { a.SetSize(100); }},
    {State::Shared, "GetBuffer, detaching", [](Probe& a) { a.GetBuffer(); }},
    {State::Shared, "SetSize(100), detaching", [](Probe& a) { a.SetSize(100); }},
    {State::Locked, "SetSize(100), growing", [](Probe& a) { a.SetSize(100); }},
};

TEST(SharedArray, MemoryRunningOutLeavesTheArrayAsItWasAndNothingAllocated)
{
    for (const OutOfMemory& c : kOutOfMemory) {
        SCOPED_TRACE(std::string(nameOf(c.state)) + ", " + c.what);
        Probe array;
        Probe partner;
        prepare(c.state, array, partner);
        const tZamArrayData* payload = payloadOf(array);
        const Point* elements = array.GetData();
        const ZamRefCount refs = refsOf(array);
        const ArrCounter counter;
        {
            // A record just fits this limit and a larger block does not. The smallest element
            // block in the table is the detach's, 5 points of 8 bytes or 40 bytes, so the record
            // has to stay smaller than that for the detach to fail.
            const AllocLimit limit(sizeof(tZamArrayData));
            EXPECT_THROW(c.apply(array), std::bad_alloc);
        }
        // The starting blocks were allocated before the counter began, so an equal balance means
        // that a record obtained before the failure was given back.
        EXPECT_EQ(counter.allocs(), counter.frees());
        EXPECT_EQ(payloadOf(array), payload);
        EXPECT_EQ(array.GetData(), elements);
        // For the shared start this must still be 2: a detach may give up its share only once the
        // new payload is complete, or the partner would be left with a count that is too low.
        EXPECT_EQ(refsOf(array), refs);
        EXPECT_EQ(array.GetSize(), c.state == State::Empty ? 0 : 3);
        EXPECT_EQ(capacityOf(array), c.state == State::Empty ? 0 : 5);
    }
}

// A broken record stops the program at the next change, naming the invariant.
TEST(SharedArrayDeathTest, BrokenInvariantStopsWithItsMessage)
{
    // In this style GoogleTest starts the test program again for the child process instead of
    // carrying on from a fork, which is slower but does not depend on what other threads were
    // doing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Deriving from Probe gives access to the array's own fields, so the record can be put into a
    // state that its operations do not produce.
    struct Breakable : Probe
    {
        void oversize() { this->m_nSize = this->m_nMaxSize + 1; }
    };
    // The block runs in a child process that is expected to die in GetBuffer, so the damaged
    // array, size 6 with capacity 5, does not reach this process or its destructors.
    EXPECT_DEATH(
        {
            Breakable array;
            fill(array, 5, 3, 1);
            array.oversize();
            array.GetBuffer();
        },
        "broken invariant: size above capacity");
}

// --- Element operations ------------------------------------------------------

struct ElementCall
{
    // Addresses are kept as const void* so that they are compared and printed as addresses; a
    // const char* sent to a stream would be read as text. For construct and destruct calls the
    // index is 0.
    std::string operation;
    const void* at;  // the elements constructed or destroyed, or the copy's source
    int index, n;
    bool operator==(const ElementCall& o) const
    {
        return operation == o.operation && at == o.at && index == o.index && n == o.n;
    }
};

std::ostream& operator<<(std::ostream& out, const ElementCall& c)
{
    return out << c.operation << "(" << c.at << ", " << c.index << ", " << c.n << ")";
}

// An array whose element operations are its own, as one built by another module.
struct RecordingArray : CZamArrBase<char>
{
    explicit RecordingArray(std::vector<ElementCall>& log) : calls(log) {}
    // The copy writes into the same log as its source. While the base constructor runs, virtual
    // calls do not reach the overrides below, so element copies made there would go unrecorded;
    // the test copies an unlocked array, which just shares.
    RecordingArray(const RecordingArray& source) : CZamArrBase<char>(source), calls(source.calls)
    {
    }
    // The release has to happen in this destructor. Once its body ends the object is a plain
    // CZamArrBase<char>, and _DestructElements would no longer reach the override that records the
    // call.
    ~RecordingArray() override { _Release(); }

    // Recording is enough here, since a char needs neither construction nor destruction.
    void _ConstructElements(char* at, int n) override { calls.push_back({"construct", at, 0, n}); }
    void _DestructElements(char* at, int n) override { calls.push_back({"destruct", at, 0, n}); }
    void _CopyElements(const char* source, int index, int n) override
    {
        calls.push_back({"copy", source, index, n});
        // The bytes must really be copied, or the detached array would hold unspecified elements.
        CZamArrBase<char>::_CopyElements(source, index, n);
    }

    std::vector<ElementCall>& calls;
};

TEST(SharedArray, ElementOperationsRunThroughTheArrayObject)
{
    std::vector<ElementCall> log;
    const char* first;
    const char* grown;
    const char* detached;
    {
        RecordingArray array(log);
        array.SetSize(5);
        first = array.GetData();
        array.SetSize(8);  // moves all 5 without destroying them, constructs 3
        grown = array.GetData();
        // Shrinking destroys nothing, so it leaves no entry in the log; the 8 elements of the
        // storage stay constructed until the storage goes.
        array.SetSize(3);

        RecordingArray copy(array);
        copy.GetBuffer();  // detaches: 8 constructed, the 3 in use copied
        detached = copy.GetData();
    }  // the copy lets go of its own payload, then the array of the grown one

    // The log follows capacity for construct and destruct but size for copy: detaching a size 3
    // array of capacity 8 constructs 8, copies 3 and later destroys 8. Sharing in the copy
    // constructor adds no entry.
    const std::vector<ElementCall> expected = {
        {"construct", first, 0, 5},    {"construct", grown + 5, 0, 3},
        {"construct", detached, 0, 8}, {"copy", grown, 0, 3},
        {"destruct", detached, 0, 8},  {"destruct", grown, 0, 8},
    };
    EXPECT_EQ(log, expected);
}

// --- Random sequences against a model -----------------------------------------

// The plain model: payloads with their capacity, known element values and
// count; arrays as a payload id (or none) and a size.
class Model
{
public:
    struct Payload
    {
        int capacity;
        // There is one entry per element of capacity, not of size. An empty optional stands for a
        // value that the real array leaves unspecified, and the comparison skips it.
        std::vector<std::optional<float>> values;
        int refs;
    };
    struct Array
    {
        bool alive = false;
        int payload = kNone;
        int size = 0;
    };
    // An array without a payload corresponds to a real one on the empty record, so taking or
    // leaving this state changes no count.
    static const int kNone = -1;

    explicit Model(int arrays) : m_arrays(arrays) {}

    const Array& array(int i) const { return m_arrays[i]; }
    const Payload& payload(int id) const { return m_payloads.at(id); }
    std::size_t livePayloads() const { return m_payloads.size(); }
    long long increments() const { return m_increments; }
    long long decrements() const { return m_decrements; }

    void construct(int i) { m_arrays[i] = Array{true, kNone, 0}; }
    // Constructing first leaves the slot without a payload, so the release inside share does
    // nothing and no decrement is counted.
    void copyConstruct(int i, int from)
    {
        construct(i);
        share(i, from);
    }
    void destroy(int i)
    {
        release(i);
        m_arrays[i].alive = false;
    }
    void assign(int i, int from)
    {
        // Equal payloads mean nothing to do, which covers self-assignment and two empty arrays.
        // Sizes need no check: setSize detaches before it changes a size, so arrays sharing a
        // payload have equal sizes.
        if (m_arrays[i].payload != m_arrays[from].payload)
            share(i, from);
    }
    void swap(int i, int j)
    {
        // As std::swap does it: a temporary copy and two assignments.
        const int temporary = static_cast<int>(m_arrays.size());
        // The temporary takes a slot after the real ones, so the ordinary operations can work on
        // it by index. Growing the vector may move its elements, which is why no reference to an
        // array is held across this line.
        m_arrays.emplace_back();
        copyConstruct(temporary, i);
        assign(i, j);
        assign(j, temporary);
        destroy(temporary);
        m_arrays.pop_back();
    }
    void detach(int i)
    {
        Array& a = m_arrays[i];
        if (a.payload == kNone || m_payloads.at(a.payload).refs <= 1)
            return;
        Payload& old = m_payloads.at(a.payload);
        Payload fresh{old.capacity, std::vector<std::optional<float>>(old.capacity), 1};
        // Only the elements in use are carried over; the rest stay unknown. Detaching size 3 from
        // capacity 5 gives a payload of capacity 5 with two empty entries, as in the shared rows
        // of the state table.
        std::copy_n(old.values.begin(), a.size, fresh.values.begin());
        // The count was at least 2, so it cannot reach zero here and the old payload needs no
        // erasing.
        --old.refs;
        ++m_decrements;
        a.payload = add(std::move(fresh));
    }
    void setSize(int i, int n)
    {
        n = std::max(n, 0);
        // Detaching comes first, even if the size ends up unchanged, so that growth changes the
        // array's own payload and leaves the other holders alone.
        detach(i);
        Array& a = m_arrays[i];
        if (a.payload == kNone) {
            if (n > 0)
                a.payload = add({n, std::vector<std::optional<float>>(n), 1});
        } else if (n > m_payloads.at(a.payload).capacity) {
            Payload& p = m_payloads.at(a.payload);
            p.capacity = n;
            // Resizing keeps every earlier entry, those past the size included, and appends
            // unknown ones. A private array of size 3 and capacity 5 grown to 8 still knows all 5
            // values.
            p.values.resize(n);
        }
        a.size = n;
    }
    // The array must have a payload and the index must lie below its size. The random step asks
    // for a write only when the size is above zero.
    void write(int i, int index, float value)
    {
        detach(i);
        m_payloads.at(m_arrays[i].payload).values[index] = value;
    }

private:
    int add(Payload payload)
    {
        m_payloads.emplace(m_nextId, std::move(payload));
        // Ids are not reused, so one left over from an erased payload cannot come to mean a newer
        // one; looking it up with at() throws instead.
        return m_nextId++;
    }
    void release(int i)
    {
        Array& a = m_arrays[i];
        if (a.payload == kNone)
            return;
        ++m_decrements;
        // The last holder removes the payload, which keeps livePayloads equal to the number of
        // payloads whose blocks should still be allocated.
        if (--m_payloads.at(a.payload).refs == 0)
            m_payloads.erase(a.payload);
        a.payload = kNone;
        a.size = 0;
    }
    void share(int i, int from)
    {
        // Releasing first would clear the source as well if both were the same array. Callers rule
        // that out: assign returns early on equal payloads, and copyConstruct is given another
        // slot.
        release(i);
        m_arrays[i].payload = m_arrays[from].payload;
        m_arrays[i].size = m_arrays[from].size;
        if (m_arrays[i].payload != kNone) {
            ++m_payloads.at(m_arrays[i].payload).refs;
            ++m_increments;
        }
    }

    std::vector<Array> m_arrays;
    std::map<int, Payload> m_payloads;
    int m_nextId = 0;
    long long m_increments = 0;
    long long m_decrements = 0;
};

constexpr int kArrays = 5;
using Arrays = std::vector<std::optional<CZamPointArray>>;

void expectMatchesModel(const Arrays& arrays, const Model& model, const ArrCounter& counter)
{
    for (int i = 0; i < kArrays; ++i) {
        const Model::Array& expected = model.array(i);
        // This has to be an assertion, since the code below dereferences the optional. ASSERT_EQ
        // leaves just this function, so the caller must check for failure itself.
        ASSERT_EQ(arrays[i].has_value(), expected.alive) << "array " << i;
        if (!expected.alive)
            continue;
        const CZamPointArray& actual = *arrays[i];
        // A wrong size also ends the check, because the element loop reads up to the expected size
        // and could run past the real storage.
        ASSERT_EQ(actual.GetSize(), expected.size) << "array " << i;
        if (expected.payload == Model::kNone) {
            EXPECT_TRUE(onEmptyRecord(actual)) << "array " << i;
            EXPECT_EQ(actual.GetData(), nullptr) << "array " << i;
            continue;
        }
        const Model::Payload& payload = model.payload(expected.payload);
        EXPECT_EQ(capacityOf(actual), payload.capacity) << "array " << i;
        EXPECT_EQ(refsOf(actual), payload.refs) << "array " << i;
        for (int k = 0; k < expected.size; ++k) {
            if (payload.values[k]) {
                EXPECT_EQ(actual.GetData()[k].x, *payload.values[k]) << "array " << i;
                EXPECT_EQ(actual.GetData()[k].y, -*payload.values[k]) << "array " << i;
            }
        }
        // Each pair is visited once. Two arrays must share a payload exactly when the model gives
        // them the same id, which catches a missed detach even if all values happen to agree.
        for (int j = 0; j < i; ++j) {
            if (model.array(j).alive && model.array(j).payload != Model::kNone) {
                EXPECT_EQ(payloadOf(actual) == payloadOf(*arrays[j]),
                          expected.payload == model.array(j).payload)
                    << "arrays " << j << " and " << i;
            }
        }
    }
    // A record and its storage for every live payload; growth allocates and
    // frees one storage block each.
    EXPECT_EQ(counter.allocs() - counter.frees(),
              2 * static_cast<long long>(model.livePayloads()));
    EXPECT_EQ(counter.increments(), model.increments());
    EXPECT_EQ(counter.decrements(), model.decrements());
}

// One random step, done to the real arrays and the model alike.
void step(std::mt19937& random, Arrays& arrays, Model& model, float& nextValue)
{
    // The result lies in 0..limit - 1, so limit must be at least 1. The standard does not fix how
    // the distribution uses the generator, so a seed repeats a sequence with the same standard
    // library but not necessarily with another.
    auto pick = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    const int i = pick(kArrays);
    const int j = pick(kArrays);
    if (!arrays[i]) {
        // The two slots cannot be the same one here, as slot i is empty and slot j is not. With a
        // live j, two steps in three copy it and the third builds an empty array.
        if (arrays[j] && pick(3) != 0) {
            arrays[i].emplace(*arrays[j]);
            model.copyConstruct(i, j);
        } else {
            arrays[i].emplace();
            model.construct(i);
        }
        return;
    }
    switch (pick(6)) {
    case 0:
        arrays[i].reset();
        model.destroy(i);
        break;
    case 1:
        // i and j may be equal, so self-assignment is part of the sequences.
        if (arrays[j]) {
            *arrays[i] = *arrays[j];
            model.assign(i, j);
        }
        break;
    case 2:
        if (arrays[j] && i != j) {
            std::swap(*arrays[i], *arrays[j]);
            model.swap(i, j);
        }
        break;
    case 3: {
        const Point* buffer = arrays[i]->GetBuffer();
        // For an empty array both are null; otherwise a detach must have updated the array's own
        // pointer along with the payload.
        EXPECT_EQ(buffer, arrays[i]->GetData());
        model.detach(i);
        break;
    }
    case 4: {
        // The range is -2..12, so the sequences include negative sizes, zero, shrinking and
        // growth.
        const int n = pick(15) - 2;
        arrays[i]->SetSize(n);
        model.setSize(i, n);
        break;
    }
    default:
        if (arrays[i]->GetSize() > 0) {
            const int index = pick(arrays[i]->GetSize());
            // Each write uses a new number, so an element that ends up in the wrong place or array
            // is noticed. At most 600 are used for a seed, far below the point where a float skips
            // whole numbers.
            const float value = nextValue++;
            arrays[i]->GetBuffer()[index] = {value, -value};
            model.write(i, index, value);
        }
        break;
    }
}

TEST(SharedArray, RandomSequencesMatchAPlainModel)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const ArrCounter counter;
        // The model is rebuilt for each seed together with the counter, because the two sets of
        // increments and decrements are compared as running totals.
        Model model(kArrays);
        float nextValue = 1;
        {
            Arrays arrays(kArrays);
            for (int n = 0; n < 600; ++n) {
                step(random, arrays, model, nextValue);
                expectMatchesModel(arrays, model, counter);
                // Stopping at the first mismatch keeps the report at the step that caused it;
                // after that, model and arrays would go on differing at every step.
                if (HasFailure())
                    return;
            }
        }
        // The inner scope has destroyed the arrays that were still alive, so every block allocated
        // for this seed must be back by now.
        EXPECT_EQ(counter.allocs(), counter.frees());
    }
}

}  // namespace
