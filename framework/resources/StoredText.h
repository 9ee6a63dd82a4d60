#pragma once
// Keys and texts as the resource store holds them. Every one has a platform string: the keyed
// tables order keys through it, and the menus and alerts show texts through it, so one bad
// byte in a resource file must not reach the store as it is.
#include "framework/core/CString.h"

// True when the bytes are well-formed UTF-8 (no surrogate halves, no overlong forms, nothing
// above U+10FFFF): exactly the texts that have a platform string.
bool IsStorableText(CString const& text);

// The text with U+FFFD in place of each bad unit: a surrogate half stored on its own (what a
// "&#xD800;" reference leaves) and each ill-formed stretch of bytes, taken as long as it could
// still begin a character, become one U+FFFD each. A high half followed directly by a low half,
// as two references write a character beyond U+FFFF, becomes that character. replaced, when
// given, tells whether any U+FFFD was put in.
CString StorableText(CString const& text, bool* replaced = nullptr);

// The text as a message can carry it in Mac OS Roman: StorableText with "?" for every character
// that Mac OS Roman lacks.
CString LoggableText(CString const& text);
