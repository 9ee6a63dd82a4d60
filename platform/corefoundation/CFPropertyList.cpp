// Property lists on libplist: the bytes are parsed into a libplist tree, then converted into CF
// objects. The parser gets a private copy of the bytes that ends in a NUL, so that no reader
// runs past the caller's span.
#include "carbon/CFPropertyList.h"

#include "carbon/CFArray.h"
#include "carbon/CFDictionary.h"
#include "carbon/CFNumber.h"
#include "carbon/CFString.h"
#include "corefoundation/CFRuntime.h"
#include "corefoundation/CFStringObject.h"
#include "corefoundation/PropertyListBounds.h"
#include "text/Unicode.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

// The time never changes after construction, so dates can be shared without a lock. Equal casts
// without a check, so its caller must first make sure that both objects are dates. Hash drops the
// fraction: 1.25 and 1.75 share the hash 1 and are told apart by Equal, while equal times have
// equal hashes.
struct __CFDate : platform::cf::Object {
    explicit __CFDate(CFAbsoluteTime t) : Object(platform::cf::kDateTypeID), at(t) {}
    bool Equal(Object const& other) const override { return at == static_cast<__CFDate const&>(other).at; }
    CFHashCode Hash() const override { return static_cast<CFHashCode>(static_cast<SInt64>(at)); }
    CFAbsoluteTime const at;
};

CFTypeID CFDateGetTypeID(void)
{
    return platform::cf::kDateTypeID;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at)
{
    return new (std::nothrow) __CFDate(at);
}

// 0 is also a valid time, so a caller that must tell it from a null or foreign reference has to
// check the type first.
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate)
{
    auto const* d = platform::cf::ObjectOf<__CFDate>(theDate, platform::cf::kDateTypeID);
    return d ? d->at : 0;
}

namespace {

// Deeper nesting than any real property list; bounds the recursion of the conversion.
constexpr int kMaxDepth = int(platform::cf::kMaxPropertyListDepth);

// Freeing the root frees the whole tree, so this owner is for the root alone; nodes reached from
// it are borrowed.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistOwner = std::unique_ptr<void, PlistDeleter>;

// For memory that libplist hands over to its caller, such as key texts and the dictionary
// iterator, which came from malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using MallocString = std::unique_ptr<char, FreeDeleter>;

// Holds one reference and gives it back at the end of the scope, so that every early return in the
// conversion drops half-built containers. Copying is forbidden because two owners would release
// the same reference twice.
struct CFOwner {
    CFTypeRef ref = nullptr;
    CFOwner() = default;
    explicit CFOwner(CFTypeRef r) : ref(r) {}
    ~CFOwner() { CFRelease(ref); }
    CFOwner(CFOwner const&) = delete;
    CFOwner& operator=(CFOwner const&) = delete;
    // Hands the reference to the caller. Clearing ref keeps the destructor from giving back what
    // the caller now owns.
    CFTypeRef Release()
    {
        CFTypeRef r = ref;
        ref = nullptr;
        return r;
    }
};

// Walks the libplist tree depth first and builds the CF tree from the leaves up. A null from
// Convert means failure and travels up through the containers, with the reason waiting in
// Failure(). What it returns belongs to the caller and shares no memory with the libplist tree.
class Converter {
public:
    explicit Converter(CFOptionFlags mutability) : mMutability(mutability) {}

    CFTypeRef Convert(plist_t node, int depth);
    char const* Failure() const { return mFailure; }

private:
    // The first reason wins. The innermost failure is recorded first, so the more general reasons
    // that outer levels pass in on the way up do not hide it. Returning null lets callers write
    // "return Fail(...)".
    CFTypeRef Fail(char const* why)
    {
        if (!mFailure)
            mFailure = why;
        return nullptr;
    }
    CFTypeRef MakeString(char const* utf8, size_t length);
    CFTypeRef ConvertArray(plist_t node, int depth);
    CFTypeRef ConvertDictionary(plist_t node, int depth);

    CFOptionFlags const mMutability;
    char const* mFailure = nullptr;
};

CFTypeRef Converter::MakeString(char const* utf8, size_t length)
{
    if (!utf8)
        return Fail("a string could not be read");
    std::u16string units;
    if (platform::text::DecodeUTF8(reinterpret_cast<uint8_t const*>(utf8), length, units) != noErr)
        return Fail("a string is not valid UTF-8");
    CFStringRef s = platform::cf::MakeString(std::move(units));
    // Strings become mutable only under the strongest option; with mutable containers alone they
    // stay immutable. The mutable copy has its own text, so the first string can go before the
    // copy is checked.
    if (s && mMutability == kCFPropertyListMutableContainersAndLeaves) {
        CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, s);
        CFRelease(s);
        return m ? m : Fail("out of memory");
    }
    return s ? s : Fail("out of memory");
}

CFTypeRef Converter::ConvertArray(plist_t node, int depth)
{
    // The array is built in mutable form whatever the option says, since items arrive one at a
    // time.
    CFOwner array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!array.ref)
        return Fail("out of memory");
    uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        // The array retains what is appended, and item gives back the creation reference at the
        // end of each round. A failed item ends the conversion without a new reason, since Convert
        // has already recorded one.
        CFOwner item(Convert(plist_array_get_item(node, i), depth + 1));
        if (!item.ref)
            return nullptr;
        CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(array.ref)), item.ref);
    }
    if (mMutability != kCFPropertyListImmutable)
        return array.Release();
    // A shallow copy is enough for an immutable result: the items went through the same converter
    // and are already immutable. The mutable array is released on return.
    CFArrayRef copy = CFArrayCreateCopy(nullptr, static_cast<CFArrayRef>(array.ref));
    return copy ? copy : Fail("out of memory");
}

CFTypeRef Converter::ConvertDictionary(plist_t node, int depth)
{
    CFOwner dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks));
    if (!dict.ref)
        return Fail("out of memory");
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter)
        return Fail("out of memory");
    // The iterator is owned from here on, so the returns inside the loop free it as well.
    std::unique_ptr<void, FreeDeleter> iterOwner(iter);
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &value);
        // Each round receives a fresh copy of the key, so it must be owned before any exit from
        // the loop. A null value marks the end of the dictionary.
        MallocString key(rawKey);
        if (!value)
            break;
        std::u16string units;
        // Keys come as C strings without a length, so strlen supplies it, unlike string values,
        // which are read by pointer and length.
        if (!key || platform::text::DecodeUTF8(reinterpret_cast<uint8_t const*>(key.get()), std::strlen(key.get()),
                                               units) != noErr)
            return Fail("a dictionary key is not valid UTF-8");
        CFOwner cfKey(platform::cf::MakeString(std::move(units)));
        CFOwner cfValue(Convert(value, depth + 1));
        // If the value failed, its own reason is already recorded and Fail keeps it. This text is
        // therefore reported only when the key string could not be made.
        if (!cfKey.ref || !cfValue.ref)
            return Fail("out of memory");
        // The dictionary retains both key and value. If a key equal to an earlier one turns up,
        // the later value replaces the earlier one.
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.ref)), cfKey.ref,
                             cfValue.ref);
    }
    if (mMutability != kCFPropertyListImmutable)
        return dict.Release();
    // As with arrays, the children are already immutable, so copying the top level is enough.
    CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(dict.ref));
    return copy ? copy : Fail("out of memory");
}

CFTypeRef Converter::Convert(plist_t node, int depth)
{
    if (!node)
        return Fail("an element is missing");
    // The root is at depth 0 and each container adds 1, so depth kMaxDepth still converts and the
    // next one fails. The test runs before the switch, so scalars are bound by it too.
    if (depth > kMaxDepth)
        return Fail("the property list is nested too deeply");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        // The two booleans are shared constants. Retaining one gives the caller a reference to
        // release, just as for a newly made object.
        return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case PLIST_UINT: {
        // libplist keeps integers as 64-bit patterns; negative integers come back two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The bit pattern is kept and read as signed: 0xFFFFFFFFFFFFFFFB becomes -5.
        SInt64 signedValue = static_cast<SInt64>(value);
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &signedValue);
        return n ? n : Fail("out of memory");
    }
    // A UID has no CF type of its own here; it becomes a plain number that callers cannot tell
    // from an integer.
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        SInt64 signedValue = static_cast<SInt64>(value);
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &signedValue);
        return n ? n : Fail("out of memory");
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
        return n ? n : Fail("out of memory");
    }
    case PLIST_STRING: {
        // By pointer and length: a string of a binary property list may hold NUL characters,
        // which libplist's copying getter does not survive.
        uint64_t length = 0;
        // The pointer leads into the tree and is not freed here, unlike the copied text of the key
        // case below.
        char const* text = plist_get_string_ptr(node, &length);
        if (length > std::numeric_limits<size_t>::max() / 2)
            return Fail("a string is too long");
        return MakeString(text, static_cast<size_t>(length));
    }
    case PLIST_KEY: {
        char* raw = nullptr;
        plist_get_key_val(node, &raw);
        MallocString text(raw);
        return MakeString(text.get(), text ? std::strlen(text.get()) : 0);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        char const* bytes = plist_get_data_ptr(node, &length);
        // An empty data element may come with a null pointer, so null is a failure only when bytes
        // were promised. The length must also fit the signed CFIndex before the cast.
        if (length > static_cast<uint64_t>(std::numeric_limits<CFIndex>::max()) || (!bytes && length > 0))
            return Fail("a data element could not be read");
        CFDataRef d = CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes), static_cast<CFIndex>(length));
        return d ? d : Fail("out of memory");
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist and CF both count from the start of 2001, so no shift is needed. Seconds 10 and
        // microseconds 500000 give 10.5.
        CFDateRef d = CFDateCreate(nullptr, static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
        return d ? d : Fail("out of memory");
    }
    case PLIST_ARRAY:
        return ConvertArray(node, depth);
    case PLIST_DICT:
        return ConvertDictionary(node, depth);
    default:
        return Fail("the property list holds an element of an unknown kind");
    }
}

// The caller owns the message string and must release it. Callers that pass no errorString get
// only the null result.
void SetError(CFStringRef* errorString, char const* why)
{
    if (errorString)
        *errorString = CFStringCreateWithCString(nullptr, why, kCFStringEncodingUTF8);
}

} // namespace

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString)
{
    // Cleared first, so that after a success the caller finds null and not an old value.
    if (errorString)
        *errorString = nullptr;
    if (CFGetTypeID(xmlData) != CFDataGetTypeID()) {
        SetError(errorString, "no property list data");
        return nullptr;
    }
    CFIndex length = CFDataGetLength(xmlData);
    // The sign is tested first, so the cast to unsigned never sees a negative length. The upper
    // limit must stay within 32 bits, because the size is narrowed to uint32_t for libplist below.
    if (length <= 0 || static_cast<uint64_t>(length) > platform::cf::kMaxPropertyListSize) {
        SetError(errorString, length <= 0 ? "the property list data is empty" : "the property list data is too large");
        return nullptr;
    }
    std::string copy;
    try {
        copy.assign(reinterpret_cast<char const*>(CFDataGetBytePtr(xmlData)), static_cast<size_t>(length));
    } catch (std::bad_alloc const&) {
        SetError(errorString, "out of memory");
        return nullptr;
    }
    uint32_t const size = static_cast<uint32_t>(copy.size());
    plist_t root = nullptr;
    char const* outOfBounds = nullptr;
    // The leading bytes decide the format. In both formats the bounds check comes before the
    // parser and returns null when the data may be parsed, or else the message to report.
    if (plist_is_binary(copy.data(), size)) {
        outOfBounds = platform::cf::CheckBinaryPropertyList(reinterpret_cast<uint8_t const*>(copy.data()), copy.size());
        if (!outOfBounds)
            plist_from_bin(copy.data(), size, &root);
    } else if (copy.find('\0') == std::string::npos) {
        // XML has no NUL character; text holding one is not a property list.
        outOfBounds = platform::cf::CheckXMLPropertyList(copy.data(), copy.size());
        if (!outOfBounds)
            plist_from_xml(copy.data(), size, &root);
    }
    if (outOfBounds) {
        SetError(errorString, outOfBounds);
        return nullptr;
    }
    // Takes the tree before the test, so it is freed on every path from here on, including after a
    // successful conversion.
    PlistOwner owner(root);
    if (!root) {
        SetError(errorString, "the data is not a well-formed property list");
        return nullptr;
    }
    Converter converter(mutabilityOption);
    CFTypeRef result = converter.Convert(root, 0);
    // The converter's own reason is preferred; the general text covers a null result that left no
    // reason.
    if (!result)
        SetError(errorString, converter.Failure() ? converter.Failure() : "the property list could not be read");
    return result;
}
