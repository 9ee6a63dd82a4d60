// The desktop session: loading the desktop module on demand, popup menus, and showing folders
// in the file manager with xdg-open as the last way.
#include "ui/DesktopSession.h"

#include "corefoundation/Localizations.h"

#include "carbon/Desktop.h"
#include "carbon/Dialogs.h"
#include "carbon/MacErrors.h"
#include "host/LibraryFolder.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Handed to posix_spawnp so that xdg-open runs with this process's environment.
extern char** environ;

namespace platform::ui {
namespace {

// A variable that is set but empty counts as not set.
bool Set(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string ModulePath()
{
    std::string folder;
    // With no folder to go by, the bare file name leaves dlopen to search the system's usual
    // library paths.
    if (!host::LibraryFolder(folder))
        return DESKTOP_MODULE_FILE;
    return folder + "/" DESKTOP_MODULE_FILE;
}

// Entries with the module's layout, kept alive while the menu is shown.
struct MenuCopy {
    std::deque<std::vector<DesktopMenuEntry>> levels; // a deque keeps its elements in place
    // From the address of each copied entry to the caller's entry it was made from; Origin looks
    // the chosen one up here.
    std::map<DesktopMenuEntry const*, PlatformMenuEntry const*> origins;

    // Copies one level and, by recursion, the levels below it: three entries whose second opens a
    // submenu of two give vectors of three and two and five origins. Titles and icons are copied
    // as pointers only, so the caller's strings must last as long as the menu.
    DesktopMenuEntry const* Copy(PlatformMenuEntry const* entries, ItemCount count, size_t& size)
    {
        // The level gets its full size before it is filled, because origins and the parent's
        // submenu pointer keep addresses into it. Growing it later would leave them dangling.
        levels.emplace_back(count);
        std::vector<DesktopMenuEntry>& level = levels.back();
        for (ItemCount n = 0; n < count; ++n) {
            PlatformMenuEntry const& entry = entries[n];
            DesktopMenuEntry& copy = level[n];
            copy.title = entry.title != nullptr ? entry.title : "";
            // A kind past kPlatformMenuInactive is passed on as inactive, so that the entry is
            // still listed but the module gets no number above those it knows.
            copy.kind = entry.kind <= kPlatformMenuInactive ? int(entry.kind) : kDesktopMenuInactive;
            copy.submenu = nullptr;
            copy.submenuCount = 0;
            copy.icon = entry.icon;
            if (copy.kind == kDesktopMenuSubmenu && entry.submenu != nullptr)
                copy.submenu = Copy(entry.submenu, entry.submenuCount, copy.submenuCount);
            origins.emplace(&copy, &entry);
        }
        size = count;
        return level.data();
    }

    PlatformMenuEntry const* Origin(DesktopMenuEntry const* copy) const
    {
        auto const found = origins.find(copy);
        return found != origins.end() ? found->second : nullptr;
    }
};

// Opens path with xdg-open; kLSApplicationNotFoundErr when it cannot be started or fails.
[[nodiscard]] OSStatus RunXdgOpen(char const* path)
{
    char program[] = "xdg-open";
    // The argument array takes writable strings, hence the copy of the path. No shell is involved,
    // so spaces and quotes in the path arrive unchanged.
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return kLSApplicationNotFoundErr;
    int status = 0;
    // Blocks until xdg-open ends, since its exit status is the only sign of success; a wait
    // interrupted by a signal is taken up again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kLSApplicationNotFoundErr;
    }
    // Being killed by a signal counts as failure, just as a nonzero exit status does.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OSStatus(noErr)
                                                           : OSStatus(kLSApplicationNotFoundErr);
}

} // namespace

DesktopModule const* LoadDesktopModule()
{
    // The initializer runs once and its result stays, a null included: after a failed load the
    // module is not looked for again.
    static DesktopModule const* module = [] () -> DesktopModule const* {
        // RTLD_NOW makes an unresolved function fail here, where null can be returned, and not in
        // the middle of a later call.
        void* handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        auto entry = reinterpret_cast<DesktopModuleEntryProc>(dlsym(handle, DESKTOP_MODULE_ENTRY));
        DesktopModule const* found = entry != nullptr ? entry() : nullptr;
        // The version is compared before any function pointer is used, as a module of another
        // version may lay the structure out differently. On success the handle stays open, because
        // found points into the module.
        if (found == nullptr || found->version != kDesktopModuleVersion) {
            dlclose(handle);
            return nullptr;
        }
        return found;
    }();
    return module;
}

// Both answers are found once; the platform's thread only (docs/platform.md, "Threads").
DesktopModule const* DesktopWithDisplay()
{
    static DesktopModule const* const desktop = []() -> DesktopModule const* {
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
            return nullptr;
        DesktopModule const* module = LoadDesktopModule();
        // The layout direction is read only at this one start of the toolkit.
        return module != nullptr && module->OpenDisplay(platform::cf::PrefersRightToLeft() ? 1 : 0) ? module : nullptr;
    }();
    return desktop;
}

} // namespace platform::ui

using namespace platform::ui;

Boolean PlatformDesktopAvailable(void)
{
    return DesktopWithDisplay() != nullptr;
}

OSStatus PlatformDesktopPopUpMenu(PlatformMenuEntry const* entries, ItemCount count, PlatformMenuEntry const** outChosen)
{
    // A null list is accepted with a count of 0, which makes an empty menu.
    if (outChosen == nullptr || (entries == nullptr && count != 0))
        return paramErr;
    *outChosen = nullptr;
    DesktopModule const* desktop = DesktopWithDisplay();
    if (desktop == nullptr)
        return kAlertCannotBeShownErr;
    MenuCopy copy;
    size_t size = 0;
    DesktopMenuEntry const* top = copy.Copy(entries, count, size);
    // The module answers with the address of an entry in copy, so copy must outlive the lookup in
    // Origin. If it stays null after a successful call, the menu closed without a choice, and the
    // caller gets noErr with a null entry.
    DesktopMenuEntry const* chosen = nullptr;
    if (!desktop->PopUpMenu(top, size, CurrentCursorName(), &chosen))
        return kAlertCannotBeShownErr;
    *outChosen = chosen != nullptr ? copy.Origin(chosen) : nullptr;
    return noErr;
}

OSStatus PlatformDesktopShowFolder(char const* path, UInt32* outRoute)
{
    if (outRoute != nullptr)
        *outRoute = 0;
    if (path == nullptr || *path == '\0')
        return paramErr;
    // Zero means not shown yet. It stays so when there is no module or the module shows nothing,
    // and only then is xdg-open tried.
    UInt32 route = 0;
    // Asks for the module alone, not for DesktopWithDisplay, so a folder can be requested even
    // when neither display variable is set.
    if (DesktopModule const* module = LoadDesktopModule()) {
        switch (module->ShowFolder(path)) {
        case kDesktopFolderFileManager: route = kPlatformFolderFileManager; break;
        case kDesktopFolderDefaultHandler: route = kPlatformFolderDefaultHandler; break;
        default: break;
        }
    }
    if (route == 0 && RunXdgOpen(path) == noErr)
        route = kPlatformFolderXdgOpen;
    if (outRoute != nullptr)
        *outRoute = route;
    return route != 0 ? OSStatus(noErr) : OSStatus(kLSApplicationNotFoundErr);
}
