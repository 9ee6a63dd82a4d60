// The desktop module's entry and the toolkit's start on the display.
#include "gtk/GtkSupport.h"

namespace platform::gtk {

bool DisplayOpen()
{
    // A process without windows of its own can place a menu at the pointer only on X11, so X11
    // (XWayland in a Wayland session) comes first.
    static bool const open = [] {
        gdk_set_allowed_backends("x11,wayland");
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return open;
}

std::string ValidText(char const* text)
{
    if (text == nullptr)
        return std::string();
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string out = valid;
    g_free(valid);
    return out;
}

std::string LiteralLabel(char const* text)
{
    std::string out;
    for (char c : ValidText(text)) {
        out.push_back(c);
        if (c == '_')
            out.push_back('_');
    }
    return out;
}

void ApplyCursor(GtkWidget* widget, char const* name)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || name == nullptr)
        return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), name);
    if (cursor == nullptr)
        cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), "default");
    gdk_window_set_cursor(window, cursor);
    if (cursor != nullptr)
        g_object_unref(cursor);
}

void DrainEvents()
{
    gdk_display_flush(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace platform::gtk

namespace {

int OpenDisplay(int rightToLeft)
{
    if (!platform::gtk::DisplayOpen())
        return 0;
    // Menus and dialogs mirror for a language written from right to left, whether or not the
    // C library has the user's locale (from which the toolkit would otherwise take it).
    gtk_widget_set_default_direction(rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    return 1;
}

DesktopModule const kModule = {
    kDesktopModuleVersion,
    OpenDisplay,
    platform::gtk::RunAlert,
    platform::gtk::PopUpMenu,
    platform::gtk::ShowFolder,
};

} // namespace

extern "C" __attribute__((visibility("default"))) DesktopModule const* PlatformDesktopModule(void)
{
    return &kModule;
}
