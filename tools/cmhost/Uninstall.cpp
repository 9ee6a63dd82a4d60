#include "tools/cmhost/Uninstall.h"

#include "tools/cmhost/Diagnostics.h"
#include "tools/cmhost/Integration.h"
#include "tools/cmhost/OutputText.h"
#include "tools/cmhost/PlugInHost.h"

#include "carbon/CFBundle.h"
#include "carbon/CFURL.h"
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "platform/StagedItems.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

char const kBundleName[] = "Delvetree.plugin";
char const kIdentifier[] = "com.veldrin.delvetree";

void Say(std::string const& text)
{
    std::string const line = TerminalText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The user's Contextual Menu Items folder; empty when there is none.
std::string UserPlugInsFolder()
{
    FSRef folder;
    UInt8 path[4096];
    if (FSFindFolder(kUserDomain, kContextualMenuItemsFolderType, kDontCreateFolder, &folder) != noErr ||
        FSRefMakePath(&folder, path, sizeof path) != noErr)
        return std::string();
    return reinterpret_cast<char const*>(path);
}

// The identifier in the bundle's Info.plist; empty when it has none that can be read.
std::string BundleIdentifier(std::string const& path)
{
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(path.data()),
                                                           CFIndex(path.size()), true);
    CFBundleRef bundle = url != nullptr ? CFBundleCreate(nullptr, url) : nullptr;
    if (url != nullptr)
        CFRelease(url);
    std::string identifier;
    if (bundle != nullptr) {
        // A Get function passes no ownership: the string belongs to the bundle, so it is copied
        // into identifier before the bundle is released and is not released itself.
        if (CFStringRef text = CFBundleGetIdentifier(bundle)) {
            char buffer[1024];
            if (CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8))
                identifier = buffer;
        }
        CFRelease(bundle);
    }
    return identifier;
}

// Removes the complete copies that the copy tool keeps of the bundle while it replaces it (see
// platform/StagedItems.h), each first renamed to a partial name so that no half-removed copy
// ever stands for the bundle; a copy of another plug-in of that name is left. Whether there
// were any.
bool RemoveStagedCopies(std::string const& folder)
{
    bool found = false;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string standsFor;
        std::string const name = entry.path().filename().string();
        platform::staged::Kind const kind = platform::staged::KindOf(name, &standsFor);
        if ((kind != platform::staged::Kind::ready && kind != platform::staged::Kind::old) || standsFor != kBundleName)
            continue;
        if (std::string const identifier = BundleIdentifier((entry.path() / kBundleName).string());
            !identifier.empty() && identifier != kIdentifier)
            continue;
        found = true;
        std::string const partial = folder + "/" + platform::staged::kPartialPrefix + name.substr(1);
        std::error_code ignored;
        std::filesystem::rename(entry.path(), partial, ignored);
        std::filesystem::remove_all(ignored ? entry.path().string() : partial, ignored);
    }
    return found;
}

// Removes the bundle (a link is removed itself, never what it points to), the copies standing
// for it during an update, and its sidecar.
bool RemoveBundle(std::string const& folder)
{
    std::string const bundle = folder + "/" + kBundleName;
    bool const hadCopies = RemoveStagedCopies(folder);
    struct stat st;
    if (lstat(bundle.c_str(), &st) != 0) {
        Say(hadCopies ? "removed " + bundle : "no " + std::string(kBundleName) + " in " + folder);
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        std::string const identifier = BundleIdentifier(bundle);
        if (!identifier.empty() && identifier != kIdentifier) {
            Diagnose(bundle + " is another plug-in (" + identifier + "); it is left as it is");
            return false;
        }
    }
    std::error_code error;
    std::filesystem::remove_all(bundle, error);
    if (error) {
        Diagnose("cannot remove " + bundle + ": " + error.message());
        return false;
    }
    std::filesystem::remove(folder + "/._" + kBundleName, error);
    Say("removed " + bundle);
    // The folder the Installer made for it goes too once nothing is left in it.
    if (rmdir(folder.c_str()) == 0)
        Say("removed " + folder + ", left empty");
    return true;
}

} // namespace

int Uninstall()
{
    std::string const folder = UserPlugInsFolder();
    bool ok = true;
    if (folder.empty())
        Say("no Contextual Menu Items folder for this user: no plug-in to remove");
    else
        ok = RemoveBundle(folder);
    // Must come after RemoveBundle, or the bundle being uninstalled would itself count as a
    // remaining plug-in.
    PlugInHost left;
    std::string problem;
    if (left.Load(std::nullopt, problem) && left.Count() > 0) {
        Say("the file-manager entries stay: other contextual-menu plug-ins are installed");
    } else if (Integrate(true) != 0) {
        ok = false;
    }
    return ok ? 0 : 1;
}
