/*
 * Shifts whole seconds between the 1970 and 1904 epochs and rescales nanoseconds to 65536ths of a
 * second.
 */
#include "host/MacDates.h"

#include <cstdint>

namespace platform::host {

UTCDateTime UTCDateFromTimespec(struct timespec const& t)
{
    UTCDateTime date = {};
    // An earlier time would make the sum below negative, and the unsigned cast would turn it into
    // a huge count.
    if (t.tv_sec < -kMacEpochOffset)
        return date;
    UInt64 seconds = UInt64(SInt64(t.tv_sec) + kMacEpochOffset);
    date.highSeconds = UInt16(seconds >> 32);
    date.lowSeconds = UInt32(seconds);
    date.fraction = UInt16((UInt64(t.tv_nsec) << 16) / 1000000000u);
    return date;
}

struct timespec TimespecFromUTCDate(UTCDateTime const& date)
{
    struct timespec t;
    UInt64 seconds = UInt64(date.highSeconds) << 32 | date.lowSeconds;
    t.tv_sec = time_t(SInt64(seconds) - kMacEpochOffset);
    // Both directions round down: fraction 1 gives 15258 ns, which converts back to 0.
    t.tv_nsec = long((UInt64(date.fraction) * 1000000000u) >> 16);
    return t;
}

UInt32 ClassicDateFromTimespec(struct timespec const& t)
{
    SInt64 seconds = SInt64(t.tv_sec) + kMacEpochOffset;
    if (seconds < 0)
        return 0;
    return seconds > SInt64(UINT32_MAX) ? UINT32_MAX : UInt32(seconds);
}

} // namespace platform::host
