#pragma once
// File references from Apple Event data: any descriptor form that names a file (file
// reference, file specification, alias, file URL, or text holding a POSIX path or a URL) to an
// FSRef, and the other helpers an event handler needs. Each returns the platform's code (0 for
// success) and throws nothing of its own; ref is valid only after success.
#include <carbon/AppleEvents.h>
#include <carbon/Files.h>

// 0 when the handler read every required parameter of event, -1708 when it missed one (left unread).
[[nodiscard]] OSStatus AEGotRequiredParams(AEDesc const& event);
// list becomes a descriptor list from desc: a list or record is duplicated, anything else is
// coerced to a list.
[[nodiscard]] OSStatus AECoerceToAEDescList(AEDesc const& desc, AEDesc& list);
// desc holds UTF-16 text with the POSIX path of an existing item.
[[nodiscard]] OSStatus AECoerceUnicodeToFSRef(AEDesc const& desc, FSRef& ref);
// desc holds the bytes of a URL that names an existing item.
[[nodiscard]] OSStatus AECoerceURLToFSRef(AEDesc const& desc, FSRef& ref);
// Any supported form to a file reference; -1700 for a type that names no file.
[[nodiscard]] OSStatus AEGetFSRef(AEDesc const& desc, FSRef& ref);
// Item index (from 1) of list, as a file reference.
[[nodiscard]] OSStatus AEGetNthFSRef(AEDesc const& list, long index, FSRef& ref);
