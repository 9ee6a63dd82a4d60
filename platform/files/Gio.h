#pragma once
// GIO, the desktop's content types and application registry, loaded on first use so that
// programs that never ask the desktop do not pay for loading it. Null when it cannot be loaded.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace platform::files {

struct Gio {
    decltype(&g_content_type_guess) contentTypeGuess;
    decltype(&g_app_info_get_default_for_type) appInfoGetDefaultForType;
    decltype(&g_app_info_launch_uris_async) appInfoLaunchURIsAsync;
    decltype(&g_app_info_launch_uris_finish) appInfoLaunchURIsFinish;
    decltype(&g_desktop_app_info_get_type) desktopAppInfoGetType;
    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename;
    decltype(&g_desktop_app_info_get_filename) desktopAppInfoGetFilename;
    decltype(&g_filename_to_uri) filenameToURI;
    decltype(&g_main_context_new) mainContextNew;
    decltype(&g_main_context_push_thread_default) mainContextPushThreadDefault;
    decltype(&g_main_context_pop_thread_default) mainContextPopThreadDefault;
    decltype(&g_main_context_iteration) mainContextIteration;
    decltype(&g_main_context_unref) mainContextUnref;
    decltype(&g_type_check_instance_is_a) typeCheckInstanceIsA;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_list_prepend) listPrepend;
    decltype(&g_list_reverse) listReverse;
    decltype(&g_list_free) listFree;
    decltype(&g_error_free) errorFree;
    decltype(&g_free) free;
};

Gio const* LoadGio();

} // namespace platform::files
