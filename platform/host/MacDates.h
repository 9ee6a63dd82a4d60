#pragma once
// Dates as the Mac interfaces count them: seconds since 1 January 1904, in UTC.
#include "carbon/Files.h"

#include <time.h>

namespace platform::host {

// Seconds from the Mac epoch (1904) to the POSIX epoch (1970).
constexpr SInt64 kMacEpochOffset = 2082844800;

// A POSIX time as a UTCDateTime (seconds since 1904 with a 16-bit fraction); zero before 1904.
UTCDateTime UTCDateFromTimespec(struct timespec const& t);
// The reverse, the fraction rounded down to nanoseconds.
struct timespec TimespecFromUTCDate(UTCDateTime const& date);
// A POSIX time as the 32-bit seconds since 1904 of the classic calls, held to that range.
UInt32 ClassicDateFromTimespec(struct timespec const& t);

} // namespace platform::host
