#pragma once
// The string object: UTF-16 units, immutable or mutable.
#include "carbon/CFString.h"
#include "corefoundation/CFRuntime.h"

#include <string>

struct __CFString : platform::cf::Object {
    explicit __CFString(std::u16string text, bool isMutable = false)
        : Object(platform::cf::kStringTypeID), units(std::move(text)), mutableString(isMutable) {}

    bool Equal(Object const& other) const override
    {
        return units == static_cast<__CFString const&>(other).units;
    }
    CFHashCode Hash() const override { return std::hash<std::u16string>()(units); }

    std::u16string units;
    bool const mutableString;
};

namespace platform::cf {

// The string behind a reference, or null when it is no string.
inline __CFString const* StringOf(CFTypeRef cf)
{
    auto const* object = AsObject(cf);
    return object && object->typeID == kStringTypeID ? static_cast<__CFString const*>(object) : nullptr;
}

// A new string object holding text (reference count 1), or null when memory runs out.
CFStringRef MakeString(std::u16string text);

// A string that is never freed, for the keys the platform defines and reads.
CFStringRef MakeConstantString(char16_t const* text);

// The UTF-8 bytes of a string; false when s is no string or its text does not encode.
[[nodiscard]] bool UTF8Of(CFTypeRef s, std::string& out);

} // namespace platform::cf
