/*
 * Gives the event tests a descriptor that starts out null and disposes of itself, with helpers
 * that turn its data and UTF-16 text into comparable byte strings.
 */
#pragma once
// A descriptor that the test owns and disposes of.
#include <carbon/AppleEvents.h>

#include <string>

struct OwnedDesc : AEDesc {
    OwnedDesc() { AEInitializeDescInline(this); }
    ~OwnedDesc() { AEDisposeDesc(this); }
    OwnedDesc(OwnedDesc const&) = delete;
    OwnedDesc& operator=(OwnedDesc const&) = delete;

    std::string Bytes() const
    {
        std::string bytes(size_t(AEGetDescDataSize(this)), '\0');
        AEGetDescData(this, &bytes[0], Size(bytes.size()));
        return bytes;
    }
};

// Two bytes per code unit in host order, with no byte-order mark added.
inline std::string U16Bytes(std::u16string const& text)
{
    return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}
