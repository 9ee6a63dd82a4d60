#pragma once
// Text Utilities: literal text replacement in handles, and Roman string collation.
#include "MacTypes.h"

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

PLATFORM_EXTERN_C_END
