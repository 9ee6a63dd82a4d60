#pragma once
// The string object: UTF-16 units, immutable or mutable. An immutable string keeps its units in
// the block of the object itself, right after it, so that making one (a menu title, say) is
// one allocation and releasing it one free; a mutable string keeps them in a string of its own
// that can grow.
#include "carbon/CFString.h"
#include "corefoundation/CFRuntime.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

struct __CFString : platform::cf::Object {
    // A new immutable string of count units, uninitialised, for the caller to fill through
    // Writable(); null when memory runs out.
    static __CFString* MakeImmutable(size_t count)
    {
        if (count > (SIZE_MAX - sizeof(__CFString)) / sizeof(char16_t))
            return nullptr;
        void* block = ::operator new(sizeof(__CFString) + count * sizeof(char16_t), std::nothrow);
        return block != nullptr ? new (block) __CFString(count) : nullptr;
    }
    // A new mutable string holding text; null when memory runs out.
    static __CFString* MakeMutable(std::u16string text)
    {
        return new (std::nothrow) __CFString(std::move(text));
    }
    // The block was allocated with its units: it goes back whole.
    static void operator delete(void* block) { ::operator delete(block); }

    std::u16string_view Units() const
    {
        return mutableString ? std::u16string_view(mutableUnits) : std::u16string_view(InlineUnits(), mLength);
    }
    // The units of an immutable string, to be written once right after it is made.
    char16_t* Writable() { return InlineUnits(); }

    bool Equal(Object const& other) const override
    {
        return Units() == static_cast<__CFString const&>(other).Units();
    }
    CFHashCode Hash() const override { return std::hash<std::u16string_view>()(Units()); }

    bool const mutableString;
    std::u16string mutableUnits; // the units of a mutable string

private:
    explicit __CFString(size_t count)
        : Object(platform::cf::kStringTypeID), mutableString(false), mLength(count) {}
    explicit __CFString(std::u16string text)
        : Object(platform::cf::kStringTypeID), mutableString(true), mutableUnits(std::move(text)) {}

    char16_t* InlineUnits() const
    {
        return reinterpret_cast<char16_t*>(const_cast<__CFString*>(this) + 1);
    }

    size_t mLength = 0; // of the units after the object, for an immutable string
};

namespace platform::cf {

// The string behind a reference, or null when it is no string.
inline __CFString const* StringOf(CFTypeRef cf)
{
    auto const* object = AsObject(cf);
    return object && object->typeID == kStringTypeID ? static_cast<__CFString const*>(object) : nullptr;
}

// A new string object holding text (reference count 1), or null when memory runs out.
CFStringRef MakeString(std::u16string_view text);

// A string that is never freed, for the keys the platform defines and reads.
CFStringRef MakeConstantString(char16_t const* text);

// The UTF-8 bytes of a string; false when s is no string or its text does not encode.
[[nodiscard]] bool UTF8Of(CFTypeRef s, std::string& out);

} // namespace platform::cf
