#pragma once
// Contextual-menu item records, appended to a descriptor list of items: commands, submenus,
// submenus that are commands themselves, and dividers. Each returns the code of the first
// failing step (0 when the item was appended); a failure leaves the list unchanged.
#include <carbon/AppleEvents.h>
#include <carbon/CFString.h>
#include <carbon/ContextualMenuPlugins.h>

class CAEDesc;
class CString;

[[nodiscard]] OSErr AddCommandToAEDescList(unsigned char const* title, long commandID, AEDesc& list);
[[nodiscard]] OSErr AddCommandToAEDescList(CFStringRef title, long commandID, AEDesc& list);
[[nodiscard]] OSErr AddCommandToAEDescList(CString const& title, long commandID, AEDesc& list);

// The record gets a copy of submenu as it is now.
[[nodiscard]] OSErr AddSubMenuToAEDescList(unsigned char const* title, AEDesc const& submenu, AEDesc& list);
[[nodiscard]] OSErr AddSubMenuToAEDescList(CFStringRef title, AEDesc const& submenu, AEDesc& list);
[[nodiscard]] OSErr AddSubMenuToAEDescList(CString const& title, AEDesc const& submenu, AEDesc& list);
// These take the submenu over and dispose of it, whether or not the item was appended: its
// bytes go straight into list, once (a large submenu put into a small list gives the list its
// storage instead).
[[nodiscard]] OSErr AddSubMenuToAEDescList(CFStringRef title, CAEDesc&& submenu, AEDesc& list);
[[nodiscard]] OSErr AddSubMenuToAEDescList(CString const& title, CAEDesc&& submenu, AEDesc& list);

// A submenu whose own item is a command too (its attributes let the item be chosen).
[[nodiscard]] OSErr AddSubMenuWithCommandToAEDescList(CFStringRef title, long commandID, AEDesc const& submenu,
                                                      AEDesc& list);

// The command "-" with ID 0, title as "TEXT".
[[nodiscard]] OSErr AddDividerToAEDescList(AEDesc& list);
// The divider's record alone, to be appended with AEPutDesc to many lists: a menu with many
// submenus builds it once.
[[nodiscard]] OSErr MakeDividerRecord(CAEDesc& record);
