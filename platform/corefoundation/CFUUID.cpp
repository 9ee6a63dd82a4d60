// CFUUID: sixteen bytes compared by value; constants are kept in a process-wide table.
#include "carbon/CFUUID.h"

#include "carbon/CFString.h"
#include "corefoundation/CFRuntime.h"
#include "corefoundation/CFStringObject.h"
#include "text/Ascii.h"

#include <sys/random.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <random>

namespace {

using Bytes = std::array<UInt8, 16>;

} // namespace

// Holds sixteen-byte identifiers as immutable objects, made from random bytes, given bytes or
// text, and turns them back into bytes or text. Equality and hash both go by the bytes, so
// separately made objects with the same value are interchangeable as keys. The Create functions
// allocate a new object per call, whereas CFUUIDGetConstantUUIDWithBytes looks in a locked table
// first and returns the same object for the same bytes.
struct __CFUUID : platform::cf::Object {
    explicit __CFUUID(Bytes const& b) : Object(platform::cf::kUUIDTypeID), bytes(b) {}
    bool Equal(Object const& other) const override { return bytes == static_cast<__CFUUID const&>(other).bytes; }
    CFHashCode Hash() const override
    {
        CFHashCode h = 0;
        for (UInt8 b : bytes)
            h = h * 31 + b;
        return h;
    }
    Bytes const bytes;
};

namespace {

__CFUUID const* UUIDOf(CFTypeRef cf)
{
    return platform::cf::ObjectOf<__CFUUID>(cf, platform::cf::kUUIDTypeID);
}

Bytes BytesOf(CFUUIDBytes const& b)
{
    return Bytes{b.byte0, b.byte1, b.byte2,  b.byte3,  b.byte4,  b.byte5,  b.byte6,  b.byte7,
                 b.byte8, b.byte9, b.byte10, b.byte11, b.byte12, b.byte13, b.byte14, b.byte15};
}

} // namespace

CFTypeID CFUUIDGetTypeID(void)
{
    return platform::cf::kUUIDTypeID;
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef)
{
    Bytes bytes{};
    // A short read counts as failure too: the fallback then overwrites all sixteen bytes, taking
    // the low eight bits of one device value for each.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<UInt8>(device());
    }
    // Marks the value as a version 4 (random) UUID with the standard variant: 0xFF becomes 0x4F in
    // byte 6 and 0xBF in byte 8. The other 122 bits stay random.
    bytes[6] = static_cast<UInt8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<UInt8>((bytes[8] & 0x3F) | 0x80);
    return new (std::nothrow) __CFUUID(bytes);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3, UInt8 byte4,
                                UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14, UInt8 byte15)
{
    return new (std::nothrow) __CFUUID(Bytes{byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9,
                                             byte10, byte11, byte12, byte13, byte14, byte15});
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes)
{
    return new (std::nothrow) __CFUUID(BytesOf(bytes));
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr)
{
    auto const* s = platform::cf::StringOf(uuidStr);
    if (!s || s->Units().size() != 36)
        return nullptr;
    Bytes bytes{};
    size_t out = 0;
    // Thirty-two digits and four dashes make 36 units. The groups between dashes have even
    // lengths, so a pair of digits does not straddle a dash, i + 1 stays within 35, and out ends
    // at 16.
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s->Units()[i] != u'-')
                return nullptr;
            ++i;
            continue;
        }
        int hi = platform::text::HexValue(s->Units()[i]);
        int lo = platform::text::HexValue(s->Units()[i + 1]);
        if (hi < 0 || lo < 0)
            return nullptr;
        bytes[out++] = static_cast<UInt8>(hi * 16 + lo);
        i += 2;
    }
    return new (std::nothrow) __CFUUID(bytes);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid)
{
    auto const* u = UUIDOf(uuid);
    if (!u)
        return nullptr;
    static char const kHex[] = "0123456789ABCDEF";
    std::u16string text;
    for (size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where
        // CFUUIDCreateFromString expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(static_cast<char16_t>(kHex[u->bytes[i] >> 4]));
        text.push_back(static_cast<char16_t>(kHex[u->bytes[i] & 0xF]));
    }
    return platform::cf::MakeString(std::move(text));
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8,
                                         UInt8 byte9, UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13,
                                         UInt8 byte14, UInt8 byte15)
{
    // Any thread, under the mutex (docs/platform.md, "Threads"); the constants live as long as the process.
    static std::mutex mutex;
    // The map is allocated and not deleted, so no destructor takes it away from code still running
    // at exit.
    static auto* constants = new std::map<Bytes, __CFUUID const*>();
    Bytes bytes{byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9,
                byte10, byte11, byte12, byte13, byte14, byte15};
    // Held across both the search and the insertion, so two threads asking for the same bytes get
    // one object.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = constants->find(bytes);
    if (it != constants->end())
        return it->second;
    auto* uuid = new (std::nothrow) __CFUUID(bytes);
    // Nothing enters the table on failure, so a later call with these bytes tries again.
    if (!uuid)
        return nullptr;
    // Done before the object is put in the table or handed out, since the table keeps a bare
    // pointer and takes no reference of its own.
    platform::cf::MakeImmortal(uuid);
    constants->emplace(bytes, uuid);
    return uuid;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    CFUUIDBytes out{};
    // A reference that is no UUID leaves the sixteen bytes zero.
    if (auto const* u = UUIDOf(uuid))
        std::memcpy(&out, u->bytes.data(), sizeof out);
    return out;
}
