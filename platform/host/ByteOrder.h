#pragma once
// Big-endian reads and writes of 16-, 24-, 32- and 64-bit fields, the byte order of the Mac file
// formats (resource forks, AppleDouble, Finder information, alias records). The caller checks
// that the bytes exist.
#include <cstdint>
#include <vector>

namespace platform::host {

inline uint16_t GetBig16(uint8_t const* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBig32(uint8_t const* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t GetBig24(uint8_t const* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint64_t GetBig64(uint8_t const* p) { return uint64_t(GetBig32(p)) << 32 | GetBig32(p + 4); }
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
inline void PutBig64(uint8_t* p, uint64_t v)
{
    PutBig32(p, uint32_t(v >> 32));
    PutBig32(p + 4, uint32_t(v));
}
inline void AppendBig32(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    PutBig32(out.data() + out.size() - 4, v);
}

} // namespace platform::host
