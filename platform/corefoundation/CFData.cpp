// CFData: a byte vector, immutable or mutable.
#include "carbon/CFData.h"
#include "corefoundation/CFRuntime.h"

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

struct __CFData : platform::cf::Object {
    explicit __CFData(bool isMutable) : Object(platform::cf::kDataTypeID), mutableData(isMutable) {}
    // Only the bytes count: a mutable and an immutable object with the same content are equal.
    bool Equal(Object const& other) const override { return bytes == static_cast<__CFData const&>(other).bytes; }
    CFHashCode Hash() const override
    {
        // The bytes are copied into a temporary string to use its standard hash, so the cost grows
        // with the length. Editing the bytes changes the hash, so an object must not be edited
        // while it serves as a dictionary key.
        return std::hash<std::string>()(std::string(bytes.begin(), bytes.end()));
    }
    bool const mutableData;
    std::vector<UInt8> bytes;
};

namespace {

__CFData const* DataOf(CFTypeRef cf)
{
    return platform::cf::ObjectOf<__CFData>(cf, platform::cf::kDataTypeID);
}

__CFData* MutableDataOf(CFMutableDataRef theData)
{
    auto const* d = DataOf(theData);
    return d && d->mutableData ? const_cast<__CFData*>(d) : nullptr;
}

} // namespace

CFTypeID CFDataGetTypeID(void)
{
    return platform::cf::kDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, UInt8 const* bytes, CFIndex length)
{
    // Null bytes are accepted only with length 0, which makes an empty object.
    if (length < 0 || (bytes == nullptr && length > 0))
        return nullptr;
    auto* d = new (std::nothrow) __CFData(false);
    if (!d)
        return nullptr;
    try {
        d->bytes.assign(bytes, bytes + length);
    } catch (std::bad_alloc const&) {
        // Nobody else holds the object yet, so it is deleted directly and running out of memory is
        // reported as null.
        delete d;
        return nullptr;
    }
    return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData)
{
    auto const* d = DataOf(theData);
    // Going through CFDataCreate makes the copy immutable even when the source is mutable.
    return d ? CFDataCreate(allocator, d->bytes.data(), static_cast<CFIndex>(d->bytes.size())) : nullptr;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    return capacity < 0 ? nullptr : new (std::nothrow) __CFData(true);
}

CFIndex CFDataGetLength(CFDataRef theData)
{
    auto const* d = DataOf(theData);
    return d ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

UInt8 const* CFDataGetBytePtr(CFDataRef theData)
{
    auto const* d = DataOf(theData);
    // Null can mean empty as well as no data object. The pointer belongs to the object and must
    // not be used after its release.
    return d && !d->bytes.empty() ? d->bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData)
{
    auto* d = MutableDataOf(theData);
    // Appending or changing the length may move the bytes, so the pointer must be fetched again
    // afterwards.
    return d && !d->bytes.empty() ? d->bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer)
{
    auto const* d = DataOf(theData);
    // A range that does not fit copies nothing at all, not the part that would fit. The buffer
    // must have room for range.length bytes.
    if (!d || !buffer || range.location < 0 || range.length < 0 ||
        static_cast<size_t>(range.location) + static_cast<size_t>(range.length) > d->bytes.size())
        return;
    if (range.length > 0)
        std::memcpy(buffer, d->bytes.data() + range.location, static_cast<size_t>(range.length));
}

void CFDataAppendBytes(CFMutableDataRef theData, UInt8 const* bytes, CFIndex length)
{
    auto* d = MutableDataOf(theData);
    if (d && length > 0 && bytes)
        d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length)
{
    auto* d = MutableDataOf(theData);
    // Shrinking drops the tail and growing adds zeros: from 3 to 5 bytes, the last two are 0.
    if (d && length >= 0)
        d->bytes.resize(static_cast<size_t>(length), 0);
}
