// A popup menu at the pointer: GTK menus and submenus, separators for dividers, keyboard and
// mouse. A menu needs a window to be placed against, and the host has none, so a 1x1 popup
// window is put under the pointer for the time the menu is open. A closed menu is only hidden:
// its widgets are destroyed when the next menu opens (or with the process), so that the chosen
// entry is acted on at once, before any teardown.
#include "gtk/GtkSupport.h"

namespace platform::gtk {
namespace {

struct PopUpState {
    DesktopMenuEntry const* chosen = nullptr;
    GMainLoop* loop = nullptr;
    guint quit = 0; // the idle call that ends the loop, while it is pending
};

constexpr char kEntryKey[] = "platform-menu-entry";

// The hidden menu and anchor of the menu shown last, waiting to be destroyed.
struct ClosedMenu {
    GtkWidget* menu = nullptr;
    GtkWidget* anchor = nullptr;

    void Destroy()
    {
        if (menu != nullptr)
            gtk_widget_destroy(menu);
        if (anchor != nullptr)
            gtk_widget_destroy(anchor);
        menu = anchor = nullptr;
    }
};

ClosedMenu sClosed;

void OnActivate(GtkMenuItem* item, gpointer data)
{
    auto* state = static_cast<PopUpState*>(data);
    state->chosen = static_cast<DesktopMenuEntry const*>(g_object_get_data(G_OBJECT(item), kEntryKey));
}

gboolean QuitLoop(gpointer data)
{
    auto* state = static_cast<PopUpState*>(data);
    state->quit = 0;
    g_main_loop_quit(state->loop);
    return G_SOURCE_REMOVE;
}

// The menu is deactivated before the chosen item is activated; the loop ends once both are done.
void OnDeactivate(GtkMenuShell*, gpointer data)
{
    auto* state = static_cast<PopUpState*>(data);
    if (state->quit == 0)
        state->quit = g_idle_add(QuitLoop, state);
}

// A menu item with its title, after the entry's icon when it has one.
GtkWidget* NewItem(DesktopMenuEntry const& entry)
{
    std::string const title = ValidText(entry.title);
    if (entry.icon == nullptr)
        return gtk_menu_item_new_with_label(title.c_str());
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_icon_name(entry.icon, GTK_ICON_SIZE_MENU));
    GtkWidget* label = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    gtk_widget_show_all(box);
    return item;
}

GtkWidget* BuildMenu(DesktopMenuEntry const* entries, size_t count, PopUpState& state)
{
    GtkWidget* menu = gtk_menu_new();
    for (size_t n = 0; n < count; ++n) {
        DesktopMenuEntry const& entry = entries[n];
        GtkWidget* item = nullptr;
        if (entry.kind == kDesktopMenuDivider) {
            item = gtk_separator_menu_item_new();
        } else {
            item = NewItem(entry);
            if (entry.kind == kDesktopMenuSubmenu && entry.submenuCount > 0) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(entry.submenu, entry.submenuCount, state));
            } else if (entry.kind == kDesktopMenuCommand) {
                g_object_set_data(G_OBJECT(item), kEntryKey, const_cast<DesktopMenuEntry*>(&entry));
                g_signal_connect(item, "activate", G_CALLBACK(OnActivate), &state);
            } else {
                gtk_widget_set_sensitive(item, FALSE);
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        gtk_widget_show(item);
    }
    return menu;
}

void ApplyCursorOnMap(GtkWidget* menu, gpointer name)
{
    ApplyCursor(gtk_widget_get_toplevel(menu), static_cast<char const*>(name));
}

void ApplyCursorToSubmenus(GtkWidget* menu, char const* cursor)
{
    g_signal_connect(menu, "map", G_CALLBACK(ApplyCursorOnMap), const_cast<char*>(cursor));
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next) {
        if (!GTK_IS_MENU_ITEM(child->data))
            continue;
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child->data)))
            ApplyCursorToSubmenus(submenu, cursor);
    }
    g_list_free(children);
}

} // namespace

int PopUpMenu(DesktopMenuEntry const* entries, size_t count, char const* cursor, DesktopMenuEntry const** chosen)
{
    if (chosen == nullptr || !DisplayOpen())
        return 0;
    *chosen = nullptr;
    sClosed.Destroy();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr)
        return 0;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);

    GtkWidget* anchor = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(anchor), 1, 1);
    gtk_window_move(GTK_WINDOW(anchor), x, y);
    gtk_widget_show(anchor);

    PopUpState state;
    state.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* menu = BuildMenu(entries, count, state);
    if (count == 0) {
        GtkWidget* empty = gtk_menu_item_new_with_label("(no items)");
        gtk_widget_set_sensitive(empty, FALSE);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), empty);
        gtk_widget_show(empty);
    }
    ApplyCursorToSubmenus(menu, cursor);
    gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(OnDeactivate), &state);

    // The trigger: a right-button press on the anchor, where the pointer is.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(anchor)));
    trigger->button.button = GDK_BUTTON_SECONDARY;
    trigger->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    gdk_event_free(trigger);

    bool const shown = gtk_widget_get_visible(menu);
    if (shown)
        g_main_loop_run(state.loop);
    *chosen = state.chosen;
    g_signal_handlers_disconnect_by_data(menu, &state);
    if (state.quit != 0)
        g_source_remove(state.quit);
    gtk_widget_hide(menu);
    gtk_widget_hide(anchor);
    sClosed = ClosedMenu{menu, anchor};
    g_main_loop_unref(state.loop);
    DrainEvents();
    return shown ? 1 : 0;
}

} // namespace platform::gtk
