#pragma once
// What the parts of the desktop module share: the display, texts made safe for the toolkit and
// the application's cursor on its windows.
#include "ui/DesktopModule.h"

#include <gtk/gtk.h>

#include <string>

namespace platform::gtk {

// The toolkit started on the display; false when there is none it can use.
bool DisplayOpen();

// Valid UTF-8 for the toolkit: a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string ValidText(char const* text);

// A button label shown as it is written: underscores are not mnemonic marks.
std::string LiteralLabel(char const* text);

// Shows the named cursor of the cursor theme on the widget's window (once it is realized).
void ApplyCursor(GtkWidget* widget, char const* name);

// Handles the events that are waiting, so that closed windows are gone from the screen.
void DrainEvents();

int RunAlert(DesktopAlert const* alert);
int PopUpMenu(DesktopMenuEntry const* entries, size_t count, char const* cursor, DesktopMenuEntry const** chosen);
int ShowFolder(char const* path);

} // namespace platform::gtk
