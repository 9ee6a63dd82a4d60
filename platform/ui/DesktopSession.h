#pragma once
// The desktop module as the rest of the platform library reaches it: found beside the library,
// opened on first use, kept for the life of the process (a toolkit cannot be unloaded).
#include "ui/DesktopModule.h"

#include "carbon/Appearance.h"

namespace platform::ui {

// The module, or null when it is not installed or cannot be loaded. Does not touch the display.
DesktopModule const* LoadDesktopModule();

// The module with the toolkit started on the display, or null when no display is set or none
// can be used. Without DISPLAY or WAYLAND_DISPLAY the module is not even loaded.
DesktopModule const* DesktopWithDisplay();

// The name in the desktop's cursor theme for a theme cursor.
char const* ThemeCursorName(ThemeCursor cursor);

// The name of the cursor currently set, for the application's windows.
char const* CurrentCursorName();

} // namespace platform::ui
