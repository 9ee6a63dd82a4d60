#pragma once
// The catalog's table from an item's identity (device and inode) to its entry in a block store:
// open addressing with linear probing over a power-of-two array of 8-byte slots that hold the
// inode's low bits beside the entry's index, so a lookup that misses reads one cache line and
// follows no pointer; the whole inode and the device are checked in the entry itself once the
// low bits match. The table is at most half full; erasing shifts the following entries of the
// probe run back, so there are no tombstones.
//
// Entry has the members dev and ino, which must not change while the entry is in the table.
#include "files/BlockStore.h"
#include "memory/ProbeRun.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace platform::files {

template <typename Entry> class IdentityTable {
public:
    explicit IdentityTable(BlockStore<Entry> const& store) : mStore(store) {}

    // The entry stored for the identity; null when there is none.
    Entry* Find(dev_t dev, ino_t ino) const
    {
        if (mCount == 0)
            return nullptr;
        uint32_t const low = uint32_t(ino);
        for (size_t i = Home(low);; i = (i + 1) & Mask()) {
            Slot const& slot = mSlots[i];
            if (slot.index == 0)
                return nullptr;
            if (slot.ino == low) {
                Entry& entry = EntryOf(slot);
                if (entry.ino == ino && entry.dev == dev)
                    return &entry;
            }
        }
    }

    // Adds the entry (index in the store) under its identity unless the identity already has one.
    void Insert(Entry* entry, uint32_t index)
    {
        Reserve(mCount + 1);
        size_t i = Home(uint32_t(entry->ino));
        for (; mSlots[i].index != 0; i = (i + 1) & Mask()) {
            if (mSlots[i].ino != uint32_t(entry->ino))
                continue;
            Entry const& other = EntryOf(mSlots[i]);
            if (other.ino == entry->ino && other.dev == entry->dev)
                return;
        }
        mSlots[i] = Slot{uint32_t(entry->ino), index + 1};
        ++mCount;
        assert(mCount * 2 <= mSlots.size());
    }

    // Removes the entry if the table holds it under its identity.
    void Erase(Entry const* entry)
    {
        if (mCount == 0)
            return;
        size_t hole = Home(uint32_t(entry->ino));
        while (mSlots[hole].index == 0 || &EntryOf(mSlots[hole]) != entry) {
            if (mSlots[hole].index == 0)
                return;
            hole = (hole + 1) & Mask();
        }
        platform::memory::CloseProbeHole(
            mSlots.data(), Mask(), hole, [](Slot const& slot) { return slot.index == 0; },
            [this](Slot const& slot) { return Home(slot.ino); });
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
    // Eight bytes: the low 32 bits of the inode, so that a probe that misses reads no entry, and
    // the entry's index in the store + 1 (0 for an empty slot).
    struct Slot {
        uint32_t ino = 0;
        uint32_t index = 0;
    };

    Entry& EntryOf(Slot const& slot) const { return mStore.At(slot.index - 1); }

    void Grow(size_t count)
    {
        unsigned shift = mShift == 0 ? 10 : mShift;
        while ((size_t(1) << shift) < count * 2)
            ++shift;
        std::vector<Slot> old(size_t(1) << shift);
        old.swap(mSlots);
        mShift = shift;
        for (Slot const& slot : old) {
            if (slot.index == 0)
                continue;
            size_t i = Home(slot.ino);
            while (mSlots[i].index != 0)
                i = (i + 1) & Mask();
            mSlots[i] = slot;
        }
    }

    size_t Mask() const { return mSlots.size() - 1; }

    // The home of an inode's low bits, which the slot holds, so that growing and erasing read no
    // entry. Inode numbers of one folder's items are often close together: each run of 16
    // numbers keeps its order in 16 neighbouring slots (two cache lines), so the items of a
    // listing are found and added in a few lines instead of a miss each in a table of a whole
    // tree, while the runs themselves are spread by Fibonacci hashing. The same inode on two
    // devices shares a home; the entry tells them apart.
    size_t Home(uint32_t ino) const
    {
        size_t const run = size_t((uint64_t(ino >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - mShift));
        return (run + (ino & 15u)) & Mask();
    }

    BlockStore<Entry> const& mStore;
    std::vector<Slot> mSlots;
    size_t mCount = 0;
    unsigned mShift = 0;
};

} // namespace platform::files
