/*
 * Answers questions about the system by querying Gestalt. The version and the menu layout are
 * asked for once and remembered in statics, while the selector and attribute tests query again on
 * each call. A failed query reads as version 0 or as "no".
 */
#include "framework/program/UMacFeatures.h"

#include <carbon/Carbon.h>

namespace {
constexpr OSType kSystemVersionSelector = 0x73797376; // 'sysv'
constexpr OSType kMenuAttributesSelector = 0x6D656E75; // 'menu'
constexpr unsigned long kAquaMenuLayoutBit = 1;

// Shared by GetSystemVersion and IsTenOrLater: the query is made once per process.
unsigned short sResult = 0;
bool sTested = false;

void TestSystemVersion()
{
    if (sTested)
        return;
    // Set before the query, so a failed one is not repeated and the version stays 0.
    sTested = true;
    SInt32 response = 0;
    if (Gestalt(kSystemVersionSelector, &response) == noErr)
        sResult = static_cast<unsigned short>(response & 0xFFFF);
}
} // namespace

unsigned short UMacFeatures::GetSystemVersion()
{
    TestSystemVersion();
    return sResult;
}

unsigned char UMacFeatures::IsTenOrLater()
{
    TestSystemVersion();
    // The major version is in the high byte: 0x1048 passes, 0x0922 does not.
    return sResult > 0x0FFF;
}

unsigned char UMacFeatures::HasGestaltSelector(unsigned long selector)
{
    SInt32 response = 0;
    return Gestalt(static_cast<OSType>(selector), &response) == noErr;
}

unsigned char UMacFeatures::HasGestaltAttribute(unsigned long selector, unsigned long bit)
{
    SInt32 response = 0;
    if (Gestalt(static_cast<OSType>(selector), &response) != noErr)
        return 0;
    // The remainder keeps the shift below the width of the value: bit 33 tests bit 1.
    return (static_cast<UInt32>(response) >> (bit % 32)) & 1;
}

unsigned char UMacFeatures::IsAquaLayout()
{
    static bool sTestedAqua = false;
    static unsigned char sAqua = 0;
    if (!sTestedAqua) {
        sTestedAqua = true;
        sAqua = HasGestaltAttribute(kMenuAttributesSelector, kAquaMenuLayoutBit);
    }
    return sAqua;
}
