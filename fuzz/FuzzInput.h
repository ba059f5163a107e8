// FuzzInput: the fuzzer's bytes read as a stream of small values; once the
// bytes run out every read gives 0, so any input is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zamfuzz {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    uint8_t byte()
    {
        if (left_ == 0)
            return 0;
        --left_;
        return *data_++;
    }
    // A value in [low, high].
    int inRange(int low, int high)
    {
        const unsigned span = static_cast<unsigned>(high - low) + 1;
        const unsigned raw = static_cast<unsigned>(byte()) << 8 | byte();
        return low + static_cast<int>(raw % span);
    }
    float anyFloat()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The rest of the bytes, consumed.
    const uint8_t* rest(size_t& size)
    {
        size = left_;
        left_ = 0;
        return data_;
    }

private:
    const uint8_t* data_;
    size_t left_;
};

}  // namespace zamfuzz
