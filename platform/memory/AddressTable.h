#pragma once
// A table from block addresses to a value, for the Memory Manager's live handles and pointers:
// open addressing with linear probing over a power-of-two array, at most half full, so a lookup
// is a multiplication and, nearly always, one or two probes. Erasing shifts the following
// entries of the probe run back, so there are no tombstones and lookups stay short however many
// blocks come and go.
//
// A table is meant to live as long as the process: it has no destructor, so that a namespace-
// scope table is ready before any static constructor runs and still there while static
// destructors dispose of their blocks, and costs no guard on each use.
#include "memory/ProbeRun.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace platform::memory {

template <typename Value> class AddressTable {
public:
    constexpr AddressTable() = default;

    // The value stored for key; null when there is none.
    Value* Find(void const* key)
    {
        if (mCount == 0 || key == nullptr)
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & Mask()) {
            Slot& slot = mSlots[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == nullptr)
                return nullptr;
        }
    }

    // Adds a key that is not in the table; false when there is no memory for the table.
    bool Insert(void const* key, Value value)
    {
        if ((mCount + 1) * 2 > mSize && !Grow())
            return false;
        Place(key, value);
        ++mCount;
        return true;
    }

    void Erase(void const* key)
    {
        Value value{};
        Remove(key, value);
    }

    // Erases key and gives its value; false when key is not in the table.
    bool Remove(void const* key, Value& value)
    {
        if (mCount == 0 || key == nullptr)
            return false;
        size_t hole = Home(key);
        while (mSlots[hole].key != key) {
            if (mSlots[hole].key == nullptr)
                return false;
            hole = (hole + 1) & Mask();
        }
        value = mSlots[hole].value;
        CloseProbeHole(
            mSlots, Mask(), hole, [](Slot const& slot) { return slot.key == nullptr; },
            [this](Slot const& slot) { return Home(slot.key); });
        --mCount;
        return true;
    }

private:
    struct Slot {
        void const* key = nullptr;
        Value value{};
    };

    size_t Mask() const { return mSize - 1; }

    // Fibonacci hashing of the address: blocks are 16-byte aligned, so the low bits carry
    // nothing, and the multiplication spreads the rest into the top bits.
    size_t Home(void const* key) const
    {
        uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> (64 - mShift));
    }

    void Place(void const* key, Value value)
    {
        size_t i = Home(key);
        while (mSlots[i].key != nullptr)
            i = (i + 1) & Mask();
        mSlots[i] = Slot{key, value};
    }

    bool Grow()
    {
        unsigned shift = mSize == 0 ? 6 : mShift + 1;
        auto* slots = new (std::nothrow) Slot[size_t(1) << shift];
        if (slots == nullptr)
            return false;
        Slot* old = mSlots;
        size_t oldSize = mSize;
        mSlots = slots;
        mSize = size_t(1) << shift;
        mShift = shift;
        for (size_t i = 0; i < oldSize; ++i)
            if (old[i].key != nullptr)
                Place(old[i].key, old[i].value);
        delete[] old;
        return true;
    }

    Slot* mSlots = nullptr;
    size_t mSize = 0; // slots, a power of two
    size_t mCount = 0;
    unsigned mShift = 0;
};

} // namespace platform::memory
