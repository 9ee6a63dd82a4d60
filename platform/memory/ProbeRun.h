#pragma once
// Erasing from a table of open addressing with linear probing over a power-of-two array, as the
// Memory Manager's address table and the catalog's identity table are: the entries after the
// erased one in its probe run move back, so there are no tombstones and lookups stay short.
#include <cstddef>

namespace platform::memory {

// Empties slots[hole], moving back every later entry of its probe run that may sit in the hole,
// so that each entry stays reachable from its home slot without passing an empty one.
// isEmpty(slot) tells an empty slot, home(slot) the home index of an entry; mask is the array
// size minus one.
template <typename Slot, typename IsEmpty, typename Home>
void CloseProbeHole(Slot* slots, size_t mask, size_t hole, IsEmpty isEmpty, Home home)
{
    for (size_t next = (hole + 1) & mask; !isEmpty(slots[next]); next = (next + 1) & mask) {
        size_t const at = home(slots[next]);
        bool const homeInHoleToNext = hole <= next ? (at > hole && at <= next) : (at > hole || at <= next);
        if (homeInHoleToNext)
            continue;
        slots[hole] = slots[next];
        hole = next;
    }
    slots[hole] = Slot{};
}

} // namespace platform::memory
