#include "framework/program/UMacFeatures.h"

#include <carbon/Carbon.h>

namespace {
constexpr OSType kSystemVersionSelector = 0x73797376; // 'sysv'
constexpr OSType kMenuAttributesSelector = 0x6D656E75; // 'menu'
constexpr unsigned long kAquaMenuLayoutBit = 1;

// The answers asked often, each asked of the system once per process: the system version
// (shared by GetSystemVersion and IsTenOrLater) and the Aqua menu layout. The main thread only.
struct CachedAnswers {
    bool versionTested = false;
    unsigned short version = 0;
    bool aquaTested = false;
    unsigned char aqua = 0;
};

CachedAnswers& Answers()
{
    static auto* answers = new CachedAnswers;
    return *answers;
}

unsigned short SystemVersion()
{
    CachedAnswers& answers = Answers();
    if (!answers.versionTested) {
        answers.versionTested = true;
        SInt32 response = 0;
        if (Gestalt(kSystemVersionSelector, &response) == noErr)
            answers.version = static_cast<unsigned short>(response & 0xFFFF);
    }
    return answers.version;
}
} // namespace

unsigned short UMacFeatures::GetSystemVersion()
{
    return SystemVersion();
}

unsigned char UMacFeatures::IsTenOrLater()
{
    return SystemVersion() > 0x0FFF;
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
    CachedAnswers& answers = Answers();
    if (!answers.aquaTested) {
        answers.aquaTested = true;
        answers.aqua = HasGestaltAttribute(kMenuAttributesSelector, kAquaMenuLayoutBit);
    }
    return answers.aqua;
}
