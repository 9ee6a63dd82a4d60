#pragma once
// Text Utilities: literal text replacement in handles, and Roman string collation.
#include "carbon/MacTypes.h"

#include <stddef.h>

PLATFORM_EXTERN_C_BEGIN

// Replaces every occurrence of the Pascal string key in baseText by the bytes of
// substitutionText, left to right; inserted text is not searched again. Returns the number of
// replacements, or a negative error code.
PLATFORM_API SInt16 ReplaceText(Handle baseText, Handle substitutionText, Str15 key);

// Compares two Mac OS Roman Pascal strings by Roman-script collation: -1, 0 or 1. Without case
// sensitivity capital and small letters compare equal; without diacritical sensitivity a letter
// and its marked forms do. With diacritics counting, names compare equal only when they are the
// same apart from case (or, with case counting too, identical).
PLATFORM_API SInt16 RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                              Boolean diacSensitive);

// The order of count names as RelString sorts them: order receives the indices 0 to count - 1,
// arranged as std::sort with RelString(...) < 0 arranges the names themselves (names that
// compare equal keep the places that sort gives them). Each name's collation key is made at
// most once, rather than once per comparison.
PLATFORM_API void PlatformRelStringOrder(ConstStr255Param const* names, size_t count, Boolean caseSensitive,
                                         Boolean diacSensitive, size_t* order);

PLATFORM_EXTERN_C_END
