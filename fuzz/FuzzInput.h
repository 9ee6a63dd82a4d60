#pragma once
// Takes a fuzz input apart: single bytes for choices, then spans of the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

class FuzzInput {
public:
    FuzzInput(uint8_t const* data, size_t size) : mData(data), mSize(size) {}

    // The next byte, or 0 when none is left.
    uint8_t Byte()
    {
        if (mUsed == mSize)
            return 0;
        return mData[mUsed++];
    }
    // The next n bytes (fewer when the input ends first).
    std::string Bytes(size_t n)
    {
        n = std::min(n, mSize - mUsed);
        std::string out(reinterpret_cast<char const*>(mData + mUsed), n);
        mUsed += n;
        return out;
    }
    std::string Rest() { return Bytes(mSize - mUsed); }
    size_t Left() const { return mSize - mUsed; }

private:
    uint8_t const* mData;
    size_t mSize;
    size_t mUsed = 0;
};

// Stops the run with a message: a broken property is a finding like a crash.
[[noreturn]] inline void FuzzFail(char const* what)
{
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}
