#pragma once
// The catalog's table from an item's identity (device and inode) to its node: open addressing
// with linear probing over a power-of-two array of slots that hold the inode beside the node,
// so a lookup that misses reads one cache line and follows no pointer; the device is checked
// in the entry itself once the inode matches. The table is at most half full; erasing shifts
// the following entries of the probe run back, so there are no tombstones.
//
// Entry has the members dev and ino, which must not change while the entry is in the table.
#include "memory/ProbeRun.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace platform::files {

template <typename Entry> class IdentityTable {
public:
    // The entry stored for the identity; null when there is none.
    Entry* Find(dev_t dev, ino_t ino) const
    {
        if (mCount == 0)
            return nullptr;
        for (size_t i = Home(dev, ino);; i = (i + 1) & Mask()) {
            Slot const& slot = mSlots[i];
            if (slot.entry == nullptr)
                return nullptr;
            if (slot.ino == ino && slot.entry->dev == dev)
                return slot.entry;
        }
    }

    // Adds the entry under its identity unless the identity already has one.
    void Insert(Entry* entry)
    {
        Reserve(mCount + 1);
        size_t i = Home(entry->dev, entry->ino);
        for (; mSlots[i].entry != nullptr; i = (i + 1) & Mask())
            if (mSlots[i].ino == entry->ino && mSlots[i].entry->dev == entry->dev)
                return;
        mSlots[i] = Slot{entry->ino, entry};
        ++mCount;
    }

    // Removes the entry if the table holds it under its identity.
    void Erase(Entry const* entry)
    {
        if (mCount == 0)
            return;
        size_t hole = Home(entry->dev, entry->ino);
        while (mSlots[hole].entry != entry) {
            if (mSlots[hole].entry == nullptr)
                return;
            hole = (hole + 1) & Mask();
        }
        platform::memory::CloseProbeHole(
            mSlots.data(), Mask(), hole, [](Slot const& slot) { return slot.entry == nullptr; },
            [this](Slot const& slot) { return Home(slot.entry->dev, slot.ino); });
        --mCount;
    }

    size_t Count() const { return mCount; }

    // Room for count entries without growing again.
    void Reserve(size_t count)
    {
        if (count * 2 > mSlots.size())
            Grow(count);
    }

private:
    void Grow(size_t count)
    {
        unsigned shift = mShift == 0 ? 10 : mShift;
        while ((size_t(1) << shift) < count * 2)
            ++shift;
        std::vector<Slot> old(size_t(1) << shift);
        old.swap(mSlots);
        mShift = shift;
        for (Slot const& slot : old) {
            if (slot.entry == nullptr)
                continue;
            size_t i = Home(slot.entry->dev, slot.ino);
            while (mSlots[i].entry != nullptr)
                i = (i + 1) & Mask();
            mSlots[i] = slot;
        }
    }

    struct Slot {
        ino_t ino = 0;
        Entry* entry = nullptr;
    };

    size_t Mask() const { return mSlots.size() - 1; }

    // Fibonacci hashing: inode numbers of one folder are often close together, and the
    // multiplication spreads them over the top bits.
    size_t Home(dev_t dev, ino_t ino) const
    {
        uint64_t h = (uint64_t(ino) ^ (uint64_t(dev) << 32 | uint64_t(dev) >> 32)) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> (64 - mShift));
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
    unsigned mShift = 0;
};

} // namespace platform::files
