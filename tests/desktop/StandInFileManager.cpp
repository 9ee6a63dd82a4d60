/*
 * Answers file manager calls on a test's session bus and hands the requested folder URIs to the
 * test. Start registers the object and takes the bus name on the caller's thread, then starts a
 * second thread that runs the main loop. That loop passes incoming calls to HandleCall, which
 * stores their URIs through Record. The test polls for them with WaitForFolders, and mMutex guards
 * the list that both threads use. The destructor ends the thread before it takes the connection
 * apart.
 */
#include "tests/desktop/StandInFileManager.h"

#include <gio/gio.h>

#include <chrono>

namespace {

constexpr char kInterface[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowFolders'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

// A ShowItems call gets a reply too, but leaves uris empty and so adds nothing to the recorded
// folders.
void HandleCall(GDBusConnection*, char const*, char const*, char const*, char const* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data)
{
    std::vector<std::string> uris;
    if (g_strcmp0(method, "ShowFolders") == 0) {
        GVariantIter* iter = nullptr;
        char const* startup = nullptr;
        g_variant_get(parameters, "(as&s)", &iter, &startup);
        char const* uri = nullptr;
        // "&s" lends a pointer into parameters; push_back copies the text, so the list outlives
        // the call.
        while (g_variant_iter_next(iter, "&s", &uri))
            uris.push_back(uri);
        g_variant_iter_free(iter);
    }
    // Recording comes before the reply, so a caller that has its answer can rely on the folders
    // being in the list.
    static_cast<StandInFileManager*>(data)->Record(uris);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GDBusInterfaceVTable const kVTable = {HandleCall, nullptr, nullptr, {nullptr}};

} // namespace

StandInFileManager::~StandInFileManager()
{
    if (mThread.joinable()) {
        // Quit from inside the loop, so that a quit cannot come before the loop runs.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit, [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            mLoop, nullptr);
        g_source_attach(quit, mContext);
        g_source_unref(quit);
        // Once joined, no HandleCall can still be using this object, so the members below can be
        // released.
        mThread.join();
    }
    if (mConnection != nullptr) {
        if (mRegistration != 0)
            g_dbus_connection_unregister_object(mConnection, mRegistration);
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
    }
    if (mLoop != nullptr)
        g_main_loop_unref(mLoop);
    if (mContext != nullptr)
        g_main_context_unref(mContext);
}

bool StandInFileManager::Start(std::string const& busAddress)
{
    mContext = g_main_context_new();
    mLoop = g_main_loop_new(mContext, FALSE);
    // GDBus dispatches an object's calls in the context that is the thread default when it is
    // registered. Without this push they would go to the global default context, not to the loop
    // run below.
    g_main_context_push_thread_default(mContext);
    mConnection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool owned = false;
    if (mConnection != nullptr) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        // The object is registered before the name is requested, so whoever finds the name also
        // finds the object.
        mRegistration = g_dbus_connection_register_object(mConnection, "/org/freedesktop/FileManager1",
                                                          node->interfaces[0], &kVTable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, nullptr);
        if (reply != nullptr) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned = result == 1; // the primary owner
            g_variant_unref(reply);
        }
    }
    g_main_context_pop_thread_default(mContext);
    // On failure mThread is never started; the destructor then skips the join and releases only
    // what was created.
    if (!owned || mRegistration == 0)
        return false;
    mThread = std::thread([this] {
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        g_main_context_pop_thread_default(mContext);
    });
    return true;
}

void StandInFileManager::Record(std::vector<std::string> const& uris)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders.insert(mFolders.end(), uris.begin(), uris.end());
}

std::vector<std::string> StandInFileManager::WaitForFolders(size_t count, int milliseconds) const
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // When time runs out, the result may hold fewer than count folders or none, which lets
            // a test assert that nothing was opened.
            if (mFolders.size() >= count || std::chrono::steady_clock::now() >= end)
                return mFolders;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
