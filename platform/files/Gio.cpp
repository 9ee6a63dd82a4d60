/*
 * Opens the GIO library at run time and gathers the functions the platform uses into one table of
 * pointers. LoadGio returns the table that Open builds on the first call, and Open fills it
 * through Bind, one symbol at a time. The result is all or nothing: a caller tests the one pointer
 * for null and may then call through every member. A failed load is kept too, so it is not tried
 * again in the same process.
 */
#include "files/Gio.h"

#include <dlfcn.h>

namespace platform::files {

namespace {

// F is deduced from the table's member, whose type comes from GIO's own header, so the cast
// restores the declared signature. The compiler cannot check that the name belongs to that member.
template <typename F> bool Bind(void* library, char const* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// GIO's functions, made once and never destroyed; null when the library or one of them is
// missing.
Gio const* Open()
{
    // Kept loaded for the life of the process: GIO does not support being unloaded.
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    Gio gio{};
    // The first missing symbol ends the chain. GLib and GObject functions such as g_free are found
    // through this handle as well, because dlsym also searches a library's dependencies.
    bool const complete = Bind(library, "g_content_type_guess", gio.contentTypeGuess) &&
                          Bind(library, "g_app_info_get_default_for_type", gio.appInfoGetDefaultForType) &&
                          Bind(library, "g_app_info_launch_uris_async", gio.appInfoLaunchURIsAsync) &&
                          Bind(library, "g_app_info_launch_uris_finish", gio.appInfoLaunchURIsFinish) &&
                          Bind(library, "g_desktop_app_info_get_type", gio.desktopAppInfoGetType) &&
                          Bind(library, "g_desktop_app_info_new_from_filename", gio.desktopAppInfoNewFromFilename) &&
                          Bind(library, "g_desktop_app_info_get_filename", gio.desktopAppInfoGetFilename) &&
                          Bind(library, "g_filename_to_uri", gio.filenameToURI) &&
                          Bind(library, "g_main_context_new", gio.mainContextNew) &&
                          Bind(library, "g_main_context_push_thread_default", gio.mainContextPushThreadDefault) &&
                          Bind(library, "g_main_context_pop_thread_default", gio.mainContextPopThreadDefault) &&
                          Bind(library, "g_main_context_iteration", gio.mainContextIteration) &&
                          Bind(library, "g_main_context_unref", gio.mainContextUnref) &&
                          Bind(library, "g_type_check_instance_is_a", gio.typeCheckInstanceIsA) &&
                          Bind(library, "g_object_unref", gio.objectUnref) &&
                          Bind(library, "g_list_prepend", gio.listPrepend) &&
                          Bind(library, "g_list_reverse", gio.listReverse) &&
                          Bind(library, "g_list_free", gio.listFree) &&
                          Bind(library, "g_error_free", gio.errorFree) && Bind(library, "g_free", gio.free);
    return complete ? new Gio(gio) : nullptr;
}

} // namespace

// Loaded once; the platform's thread only (docs/platform.md, "Threads").
Gio const* LoadGio()
{
    static Gio const* const gio = Open();
    return gio;
}

} // namespace platform::files
