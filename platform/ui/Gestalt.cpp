// Gestalt: the selectors this system answers. The system version comes from the
// PLATFORM_SYSTEM_VERSION setting, read at each query so that a caller's cache decides how
// often it is asked.
#include "carbon/Gestalt.h"

#include "carbon/MacErrors.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr SInt32 kDefaultSystemVersion = 0x1049;

// The version the setting names; gestaltUnknownErr when it says "fail" or is no hexadecimal
// number.
[[nodiscard]] OSErr SystemVersion(SInt32& version)
{
    char const* setting = std::getenv("PLATFORM_SYSTEM_VERSION");
    if (!setting || !*setting) {
        version = kDefaultSystemVersion;
        return noErr;
    }
    char const* digits = setting;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    size_t count = std::strlen(digits);
    if (count == 0 || count > 4)
        return gestaltUnknownErr;
    SInt32 value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = digits[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return gestaltUnknownErr;
        value = value * 16 + digit;
    }
    version = value;
    return noErr;
}

} // namespace

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (!response)
        return paramErr;
    switch (selector) {
    case gestaltSystemVersion: {
        SInt32 version = 0;
        if (OSErr err = SystemVersion(version))
            return err;
        *response = version;
        return noErr;
    }
    case gestaltFindFolderAttr:
        *response = (1 << gestaltFolderMgrSupportsExtendedCalls) | (1 << gestaltFolderMgrSupportsDomains);
        return noErr;
    case gestaltMenuMgrAttr:
        *response = gestaltMenuMgrAquaLayoutMask;
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
