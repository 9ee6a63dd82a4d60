#pragma once
// The interface between the platform library and its desktop module, libplatform-gtk.so, which
// holds everything that needs GTK and GIO. The library opens the module with dlopen only when a
// dialog, a popup menu or a folder window is asked for, so that a program that shows nothing
// never loads the toolkit. Plain C types only: the two sides are built and loaded separately.
#include <stddef.h>

extern "C" {

enum { kDesktopModuleVersion = 3 };

// The texts of an alert, in UTF-8.
struct DesktopAlert {
    int kind;                // 0 stop, 1 note, 2 caution, 3 plain
    char const* message;
    char const* explanation; // null when there is none
    char const* ok;          // the default button's label (item 1)
    char const* cancel;      // the cancel button's label (item 2); null when there is none
    int movable;
    int sound;               // the alert sound was asked for: ring the display's bell
    char const* cursor;      // the cursor's name in the cursor theme
};

enum DesktopMenuEntryKind { kDesktopMenuCommand = 0, kDesktopMenuSubmenu = 1, kDesktopMenuDivider = 2,
                            kDesktopMenuInactive = 3 };

struct DesktopMenuEntry {
    char const* title; // UTF-8
    int kind;
    DesktopMenuEntry const* submenu;
    size_t submenuCount;
    char const* icon; // an icon theme's name, or null
};

enum DesktopFolderRoute { kDesktopFolderNotShown = 0, kDesktopFolderFileManager = 1,
                          kDesktopFolderDefaultHandler = 2 };

struct DesktopModule {
    int version;
    // Starts the toolkit on the display, its windows laid out from right to left when
    // rightToLeft is set (the user's language is written so); false when there is no display
    // it can use.
    int (*OpenDisplay)(int rightToLeft);
    // Shows the alert until a button is chosen: 1 or 2, or 0 when it cannot be shown.
    int (*RunAlert)(DesktopAlert const* alert);
    // Shows the menu at the pointer until it closes. Returns 1 when it was shown and sets
    // *chosen to the command entry chosen (null when none); 0 when it could not be shown.
    int (*PopUpMenu)(DesktopMenuEntry const* entries, size_t count, char const* cursor,
                     DesktopMenuEntry const** chosen);
    // Shows a folder (a path): through the file manager's D-Bus interface when one provides it,
    // else with the default handler for folders. Returns a DesktopFolderRoute.
    int (*ShowFolder)(char const* path);
};

// The module's one exported function.
typedef DesktopModule const* (*DesktopModuleEntryProc)(void);
#define DESKTOP_MODULE_ENTRY "PlatformDesktopModule"
#define DESKTOP_MODULE_FILE "libplatform-gtk.so"
}
