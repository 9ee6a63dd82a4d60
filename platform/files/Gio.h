#pragma once
// GIO, the desktop's content types and application registry, loaded on first use so that
// programs that never ask the desktop do not pay for loading it. Null when it cannot be loaded.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace platform::files {

struct Gio {
    decltype(&g_content_type_guess) contentTypeGuess;
    decltype(&g_app_info_get_default_for_type) appInfoGetDefaultForType;
    decltype(&g_app_info_launch) appInfoLaunch;
    decltype(&g_desktop_app_info_get_type) desktopAppInfoGetType;
    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename;
    decltype(&g_desktop_app_info_get_filename) desktopAppInfoGetFilename;
    decltype(&g_file_new_for_path) fileNewForPath;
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
