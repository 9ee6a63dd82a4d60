#pragma once
// Who the deliverable is: company and product names and what is derived from them, and a
// process-wide lock counter.
#include "framework/core/CString.h"

class UGlobals {
public:
    static CString GetCompanyName();
    static CString GetCompanyURL();
    static CString GetCompanyEmail();
    static CString GetProductName();
    // The first four bytes of the product code in the machine's byte order.
    static unsigned long GetProductCode();
    // "com." + company + "." + product, without spaces, lower case.
    static CString GetProductIdentifier();
    static CString GetProductURL();
    static CString GetProductEmail();
    static CString GetProductPurchaseURL();

    static void LockSystem();
    static void UnlockSystem();
    static unsigned char IsSystemLocked();

    static long sSystemLock;
};
