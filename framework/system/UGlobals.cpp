/*
 * Builds the identifier and URLs from the kFW constants anew on each call. The purchase URL
 * extends the product URL, so a change to the latter alters both. The only state is the lock
 * counter.
 */
#include "framework/system/UGlobals.h"

#include "framework/system/FWIdentity.h"

#include <cstdint>
#include <cstring>

long UGlobals::sSystemLock = 0;

namespace {
CString WithoutSpacesLowercased(CString text)
{
    text.FindAndReplace(static_cast<unsigned char>(' '), static_cast<unsigned char>(0), true);
    text.Lowercase();
    return text;
}
} // namespace

CString UGlobals::GetCompanyName() { return CString(kFWCompanyName); }
CString UGlobals::GetCompanyURL() { return CString(kFWCompanyURL); }
CString UGlobals::GetCompanyEmail() { return CString(kFWCompanyEmail); }
CString UGlobals::GetProductName() { return CString(kFWProductName); }

unsigned long UGlobals::GetProductCode()
{
    uint32_t code = 0;
    size_t length = std::strlen(kFWProductCode);
    // Copies at most four bytes; a shorter code leaves the rest zero. On a little-endian machine
    // "ABCD" gives 0x44434241.
    std::memcpy(&code, kFWProductCode, length < 4 ? length : 4);
    return code;
}

CString UGlobals::GetProductIdentifier()
{
    return WithoutSpacesLowercased(CString("com.") + GetCompanyName() + "." + GetProductName());
}

CString UGlobals::GetProductURL()
{
    return WithoutSpacesLowercased(GetCompanyURL() + GetProductName() + "/");
}

CString UGlobals::GetProductEmail()
{
    return GetCompanyEmail() + "?subject=" + GetProductName();
}

CString UGlobals::GetProductPurchaseURL()
{
    return GetProductURL() + "purchase.html";
}

// Locks nest: after two locks, one unlock leaves the count at 1, still locked.
void UGlobals::LockSystem() { ++sSystemLock; }
void UGlobals::UnlockSystem() { --sSystemLock; }
unsigned char UGlobals::IsSystemLocked() { return sSystemLock > 0; }
