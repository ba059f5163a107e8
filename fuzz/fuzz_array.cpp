// fuzz_array: a sequence of operations on a few shared arrays (copy, assign,
// detach by writing, resize, destroy) run beside a plain model of their
// contents; after every step the contents agree with the model, and each
// payload's count equals the number of arrays that hold it.
#include "FuzzInput.h"
#include "Fixtures.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

const int kSlots = 4;
const int kMaxSize = 64;

typedef CZamArrBase<int> Array;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

struct World
{
    std::unique_ptr<Array> real[kSlots];
    std::vector<int> model[kSlots];

    Array& slot(int i)
    {
        if (!real[i])
            real[i] = std::make_unique<Array>();
        return *real[i];
    }

    void write(int i, int index, int value)
    {
        Array& a = slot(i);
        if (a.GetSize() == 0)
            return;
        index %= a.GetSize();
        a.GetBuffer()[index] = value;
        model[i][static_cast<size_t>(index)] = value;
    }
    // New elements hold no value until written, so both sides write them.
    void resize(int i, int n)
    {
        Array& a = slot(i);
        const int old = a.GetSize();
        a.SetSize(n);
        model[i].resize(static_cast<size_t>(n));
        for (int k = old; k < n; ++k) {
            a.GetBuffer()[k] = k;
            model[i][static_cast<size_t>(k)] = k;
        }
    }
    void copyConstruct(int to, int from)
    {
        real[to] = std::make_unique<Array>(slot(from));
        model[to] = model[from];
        check(zamtest::payloadOf(*real[to]) == zamtest::payloadOf(*real[from]));
    }
    void assign(int to, int from)
    {
        slot(to) = slot(from);
        model[to] = model[from];
        check(zamtest::payloadOf(*real[to]) == zamtest::payloadOf(*real[from]));
    }
    void destroy(int i)
    {
        real[i].reset();
        model[i].clear();
    }

    void verify()
    {
        std::map<const void*, int> holders;
        for (int i = 0; i < kSlots; ++i) {
            const Array& a = slot(i);
            check(a.GetSize() == static_cast<int>(model[i].size()));
            for (int k = 0; k < a.GetSize(); ++k)
                check(a.GetData()[k] == model[i][static_cast<size_t>(k)]);
            if (a.GetData())
                ++holders[zamtest::payloadOf(a)];
        }
        for (int i = 0; i < kSlots; ++i)
            if (slot(i).GetData())
                check(zamtest::refsOf(slot(i)) == holders[zamtest::payloadOf(slot(i))]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zamfuzz::Input in(data, size);
    World world;
    for (int step = 0; step < 256 && size > 0; ++step, --size) {
        const int op = in.byte() % 6;
        const int a = in.byte() % kSlots;
        const int b = in.byte() % kSlots;
        switch (op) {
        case 0: world.copyConstruct(a, b); break;
        case 1: world.assign(a, b); break;
        case 2: world.write(a, in.byte(), in.inRange(-1000, 1000)); break;
        case 3: world.resize(a, in.byte() % (kMaxSize + 1)); break;
        case 4: world.destroy(a); break;
        default: world.slot(a).GetBuffer(); break;  // detach without writing
        }
        world.verify();
    }
    return 0;
}
