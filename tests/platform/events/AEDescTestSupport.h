/*
 * Holds an AEDesc that starts null, checks its own disposal and can't be copied, because two
 * owners would dispose of one block; Bytes() and U16Bytes give strings whose raw contents the
 * tests compare.
 */
#pragma once
// A descriptor that the test owns and disposes of.
#include <carbon/AppleEvents.h>

#include <gtest/gtest.h>

#include <string>

struct OwnedDesc : AEDesc {
    OwnedDesc() { AEInitializeDescInline(this); }
    ~OwnedDesc() { EXPECT_EQ(AEDisposeDesc(this), noErr); }
    OwnedDesc(OwnedDesc const&) = delete;
    OwnedDesc& operator=(OwnedDesc const&) = delete;

    std::string Bytes() const
    {
        std::string bytes(size_t(AEGetDescDataSize(this)), '\0');
        EXPECT_EQ(AEGetDescData(this, &bytes[0], Size(bytes.size())), noErr);
        return bytes;
    }
};

inline std::string U16Bytes(std::u16string const& text)
{
    return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}
