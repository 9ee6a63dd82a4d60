#pragma once
// Conversions between CString, the platform's 255-unit file names and platform strings, and
// the names of items as the user sees them.
#include "framework/core/CString.h"

#include <carbon/CFString.h>
#include <carbon/Files.h>

// out gets the first min(length, 255) UTF-16 units of name.
void CStringGetHFSUniStr255(CString const& name, HFSUniStr255& out);
CString CStringCreateFromHFSUniStr255(HFSUniStr255 const& name);
// A new platform string (the caller releases it), or null.
CFStringRef CFStringCreateFromHFSUniStr255(HFSUniStr255 const& name);

// The name the user sees, or the FSSpec's own name when the item cannot be asked.
// Owned by the caller; never throws.
CFStringRef FSpGetDisplayName(FSSpec const& spec);
// The catalog name, with the same fallback.
CFStringRef FSpGetNameAsCFString(FSSpec const& spec);
