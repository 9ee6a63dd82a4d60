// The standard alert as a GTK message dialog: the kind's icon, the main and informative texts,
// the default button (item 1) as the default response and the cancel button (item 2) when
// there is one. Every alert is application-modal and belongs to no window. A fixed alert is
// shown without a title bar, so that the window manager gives it nothing to drag it by; a
// movable one has the usual dialog frame.
#include "gtk/GtkSupport.h"

namespace platform::gtk {
namespace {

enum { kDefaultItem = 1, kCancelItem = 2 };

GtkMessageType MessageType(int kind)
{
    switch (kind) {
    case 0: return GTK_MESSAGE_ERROR;
    case 1: return GTK_MESSAGE_INFO;
    case 2: return GTK_MESSAGE_WARNING;
    default: return GTK_MESSAGE_OTHER;
    }
}

char const* IconName(int kind)
{
    switch (kind) {
    case 0: return "dialog-error";
    case 1: return "dialog-information";
    case 2: return "dialog-warning";
    default: return nullptr;
    }
}

// Message dialogs of this toolkit no longer show their type's icon themselves; the kind's icon
// goes before the texts, where the dialog keeps room for it.
void AddIcon(GtkWidget* dialog, int kind)
{
    char const* name = IconName(kind);
    GtkWidget* texts = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* row = texts != nullptr ? gtk_widget_get_parent(texts) : nullptr;
    if (name == nullptr || row == nullptr || !GTK_IS_BOX(row))
        return;
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
}

void ApplyCursorWhenRealized(GtkWidget* widget, gpointer name)
{
    ApplyCursor(widget, static_cast<char const*>(name));
}

} // namespace

int RunAlert(DesktopAlert const* alert)
{
    if (alert == nullptr || alert->message == nullptr || alert->ok == nullptr || !DisplayOpen())
        return 0;
    std::string const message = ValidText(alert->message);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageType(alert->kind), GTK_BUTTONS_NONE,
                                               "%s", message.c_str());
    if (alert->explanation != nullptr) {
        std::string const explanation = ValidText(alert->explanation);
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", explanation.c_str());
    }
    AddIcon(dialog, alert->kind);
    // The cancel button first, so that the default button is the last one, where people look
    // for it.
    if (alert->cancel != nullptr)
        gtk_dialog_add_button(GTK_DIALOG(dialog), LiteralLabel(alert->cancel).c_str(), kCancelItem);
    GtkWidget* defaultButton = gtk_dialog_add_button(GTK_DIALOG(dialog), LiteralLabel(alert->ok).c_str(), kDefaultItem);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kDefaultItem);
    gtk_widget_grab_focus(defaultButton);

    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, g_get_application_name() != nullptr ? g_get_application_name() : "");
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (!alert->movable)
        gtk_window_set_decorated(window, FALSE);
    g_signal_connect(dialog, "realize", G_CALLBACK(ApplyCursorWhenRealized), const_cast<char*>(alert->cursor));

    if (alert->sound)
        gdk_display_beep(gdk_display_get_default());
    gint const response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    DrainEvents();
    if (response == kDefaultItem || response == kCancelItem)
        return response;
    // Closed another way (Escape, the window manager): the cancel button when there is one,
    // else the only button.
    return alert->cancel != nullptr ? kCancelItem : kDefaultItem;
}

} // namespace platform::gtk
