// Showing a folder the way the desktop expects: the file manager's org.freedesktop.FileManager1
// interface on the session bus when a file manager owns that name or can be started for it
// (editors often register themselves for folders; asking the file manager avoids them), else
// the default application that GIO knows for folders. Each way is asked in turn and its answer
// waited for (the file manager's reply, GIO's report of the launch, for an application started
// over D-Bus its reply), so that a way that fails leaves the next one to try. Without a display
// the default application is not started: it could show no window, and it would fail only after
// GIO had reported it started; a file manager already on the session bus has a display of its
// own.
#include "gtk/GtkSupport.h"

#include <gio/gio.h>

#include <cstring>

namespace platform::gtk {
namespace {

constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr gint kCallTimeout = 10000; // milliseconds; a file manager may have to start first

// Calls a method of the bus itself; null on failure.
GVariant* CallBus(GDBusConnection* bus, char const* method, GVariant* parameters, char const* replyType)
{
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                       kCallTimeout, nullptr, nullptr);
}

bool FileManagerPresent(GDBusConnection* bus)
{
    gboolean owned = FALSE;
    if (GVariant* reply = CallBus(bus, "NameHasOwner", g_variant_new("(s)", kFileManagerName), "(b)")) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    if (owned)
        return true;
    bool activatable = false;
    if (GVariant* reply = CallBus(bus, "ListActivatableNames", nullptr, "(as)")) {
        GVariantIter* names = nullptr;
        g_variant_get(reply, "(as)", &names);
        gchar const* name = nullptr;
        while (!activatable && g_variant_iter_next(names, "&s", &name))
            activatable = std::strcmp(name, kFileManagerName) == 0;
        g_variant_iter_free(names);
        g_variant_unref(reply);
    }
    return activatable;
}

bool ShowWithFileManager(char const* uri)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        return false;
    bool shown = false;
    if (FileManagerPresent(bus)) {
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&uris, "s", uri);
        GVariant* reply = g_dbus_connection_call_sync(bus, kFileManagerName, kFileManagerPath, kFileManagerName,
                                                      "ShowFolders", g_variant_new("(ass)", &uris, ""), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, kCallTimeout, nullptr, nullptr);
        if (reply != nullptr) {
            shown = true;
            g_variant_unref(reply);
        }
    }
    g_object_unref(bus);
    return shown;
}

struct Launch {
    bool done = false;
    bool launched = false;
};

void LaunchFinished(GObject*, GAsyncResult* result, gpointer data)
{
    auto* launch = static_cast<Launch*>(data);
    launch->launched = g_app_info_launch_default_for_uri_finish(result, nullptr);
    launch->done = true;
}

// The default application for folders; true once GIO reports that it started.
bool LaunchDefaultApplication(char const* uri)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Launch launch;
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, LaunchFinished, &launch);
    while (!launch.done)
        g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return launch.launched;
}

bool HasDisplay()
{
    for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        char const* value = g_getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

} // namespace

int ShowFolder(char const* path)
{
    if (path == nullptr || *path == '\0')
        return kDesktopFolderNotShown;
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (uri == nullptr)
        return kDesktopFolderNotShown;
    int route = kDesktopFolderNotShown;
    if (ShowWithFileManager(uri))
        route = kDesktopFolderFileManager;
    else if (HasDisplay() && LaunchDefaultApplication(uri))
        route = kDesktopFolderDefaultHandler;
    g_free(uri);
    return route;
}

} // namespace platform::gtk
