#pragma once
// The desktop session this layer runs in, for a host that plays the Finder: whether windows can
// be shown, a popup menu at the pointer, and a folder's window in the file manager. The toolkit
// is loaded on the first call that needs it, never before.
#include "carbon/MacTypes.h"

enum : UInt32 {
    kPlatformMenuCommand = 0,  // an entry that can be chosen
    kPlatformMenuSubmenu = 1,  // opens submenu/submenuCount
    kPlatformMenuDivider = 2,  // a separator line
    kPlatformMenuInactive = 3  // shown, cannot be chosen
};

// One entry of a popup menu. The title is UTF-8; refCon is the caller's own and comes back
// with the chosen entry; icon, when not null, names an icon of the desktop's icon theme shown
// before the title.
struct PlatformMenuEntry {
    char const* title;
    UInt32 kind;
    struct PlatformMenuEntry const* submenu;
    ItemCount submenuCount;
    void const* refCon;
    char const* icon;
};

// How PlatformDesktopShowFolder reached the desktop.
enum : UInt32 {
    kPlatformFolderFileManager = 1,    // the file manager's org.freedesktop.FileManager1 interface
    kPlatformFolderDefaultHandler = 2, // the desktop's default application for folders
    kPlatformFolderXdgOpen = 3         // the xdg-open program
};

PLATFORM_EXTERN_C_BEGIN

// True when a display is set (DISPLAY or WAYLAND_DISPLAY) and the toolkit starts on it. The
// answer is found once per process.
PLATFORM_API Boolean PlatformDesktopAvailable(void);

// Shows the menu at the pointer, with the current theme cursor, until the user chooses an entry
// or dismisses it; *outChosen is the chosen command entry (null when none). paramErr for a
// missing menu or outChosen, kAlertCannotBeShownErr when there is no desktop or the menu
// cannot be shown.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformDesktopPopUpMenu(struct PlatformMenuEntry const* entries, ItemCount count,
                                                               struct PlatformMenuEntry const** outChosen);

// Opens the folder at path (POSIX) in a window of the desktop's file manager: through its
// D-Bus interface when a file manager provides one, else with the default application for
// folders, else with xdg-open, never through a shell. outRoute (may be null) tells which way
// worked. paramErr for a missing path, kLSApplicationNotFoundErr when none worked.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformDesktopShowFolder(char const* path, UInt32* outRoute);

PLATFORM_EXTERN_C_END
