#pragma once
// Big-endian reads and writes of 16- and 32-bit fields, the byte order of the Mac file formats
// (resource forks, AppleDouble, Finder information). The caller checks that the bytes exist.
#include <cstdint>

namespace platform::host {

inline uint16_t GetBig16(uint8_t const* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBig32(uint8_t const* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutBig16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace platform::host
