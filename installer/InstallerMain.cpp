// The Installer: checks the system and its own install data, introduces itself, copies the
// plug-in into the user's Contextual Menu Items folder, adds its menu to the user's file
// managers, reports success and, when asked, runs its relaunch script. Its exit status says
// whether the plug-in is installed: 0 installed (or the user cancelled), 1 not installed, 2 bad
// usage. It reads one argument, --help.
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "installer/CopyTool.h"
#include "installer/FileManagers.h"
#include "framework/resources/FWStringKeys.h"
#include "installer/InstallerKeys.h"
#include "installer/PlugInsFolder.h"
#include "framework/resources/UAlerts.h"
#include "framework/system/UCursor.h"
#include "framework/core/UErrors.h"
#include "framework/program/UMacAppleScript.h"
#include "framework/program/UMacFeatures.h"
#include "framework/resources/UResources.h"

#include <carbon/Carbon.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned short kFirstSupportedSystem = 0x1040;
constexpr long kPathBufferSize = 1024;
constexpr short kRelaunchScriptID = 1000;

// Exit statuses: done (installed, the user cancelled, or the help shown), nothing installed, bad
// usage.
constexpr int kExitDone = 0;
constexpr int kExitNotInstalled = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: Installer [--help]\n"
    "Installs the Delvetree contextual-menu plug-in for you: copies it into your Contextual Menu\n"
    "Items folder (~/.local/share/Contextual Menu Items), adds its menu to your file managers\n"
    "(cmhost integrate) and offers to restart those of this desktop. It asks first, in dialogs on\n"
    "the desktop or on the terminal.\n"
    "Exit status: 0 installed or cancelled, 1 not installed (an alert or a line says why), 2 bad\n"
    "usage.\n";

CString Text(char const* key)
{
    return UResources::GetString(CString(key));
}

// A key is undefined when the store answers it with the key itself.
bool IsDefined(char const* key)
{
    return Text(key) != key;
}

// Resolves the install data and the install folder, which installFolderRef receives; false when
// anything is missing.
bool CheckInstallData(FSRef& installFolderRef)
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr)
        return false;
    CFURLRef resourcesURL = CFBundleCopyResourcesDirectoryURL(bundle);
    if (resourcesURL == nullptr)
        return false;
    FSRef resources;
    bool complete = CFURLGetFSRef(resourcesURL, &resources);
    if (complete) {
        try {
            CFSObject folder(resources);
            CFSObject dataFile(folder, Text(str_InstallData));
            UResources::LoadResource(dataFile);
            for (char const* key : {str_ProductName, str_ProductVersion, str_BundleName})
                if (!IsDefined(key))
                    UErrors::ThrowError(resNotFound);
            CFSObject installFolder(folder, Text(str_InstallFolder));
            installFolder.GetFSRef(installFolderRef, true);
        } catch (...) {
            complete = false;
        }
    }
    CFRelease(resourcesURL);
    return complete;
}


// The main bundle's folder as a path; empty when it is not known.
std::string BundlePath()
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr)
        return std::string();
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    if (url == nullptr)
        return std::string();
    UInt8 path[kPathBufferSize];
    bool const converted = CFURLGetFileSystemRepresentation(url, true, path, kPathBufferSize);
    CFRelease(url);
    return converted ? std::string(reinterpret_cast<char const*>(path)) : std::string();
}

// Copies the plug-in from installFolder and reports it; false when nothing was installed and the
// user was told why.
bool Install(FSRef const& installFolder)
{
    UCursor::SetCursor(kWatchCursor);

    UInt8 source[kPathBufferSize];
    UErrors::ThrowIfError(FSRefMakePath(&installFolder, source, kPathBufferSize));
    FSRef destinationFolder;
    UErrors::ThrowIfError(FSFindFolder(kUserDomain, kContextualMenuItemsFolderType, kCreateFolder, &destinationFolder));
    UInt8 destination[kPathBufferSize];
    UErrors::ThrowIfError(FSRefMakePath(&destinationFolder, destination, kPathBufferSize));
    // Nothing goes into a folder whose plug-ins the host would refuse.
    char const* const destinationPath = reinterpret_cast<char const*>(destination);
    if (!HostLoadsPlugInsFrom(destinationPath)) {
        CString reason = Text(str_FolderRefused);
        reason.Format(CString(destination, static_cast<long>(std::strlen(destinationPath))));
        UErrors::DisplayError(Text(str_InstallError), reason, nullptr);
        return false;
    }

    long status = RunCopyTool(reinterpret_cast<char const*>(source), destinationPath);
    if (status != 0)
        UErrors::ThrowError(status);

    // The copy is what installs; the file managers' entries are a further step, and the success
    // alert says truthfully whether they are in place.
    std::string const bundle = BundlePath();
    bool const integrated = !bundle.empty() && SetUpFileManagers(bundle) == FileManagerSetUp::kDone;
    if (UAlerts::DisplayAlert(UAlerts::kNoteAlert, Text(str_InstallGood),
                              Text(integrated ? str_GoodMessage : str_GoodMessageManual), Text(str_Relaunch),
                              Text(str_Continue), true, false, nullptr))
        // An install without a relaunch script is an ordinary one, and the plug-in is installed
        // whatever the script does: its answer changes nothing.
        static_cast<void>(UMacAppleScript::ExecuteScript(kRelaunchScriptID));
    return true;
}

int Run()
{
    UResources::LoadResources();

    if (UMacFeatures::GetSystemVersion() < kFirstSupportedSystem) {
        UAlerts::DisplayWarning(Text(str_InvalidOS), true, nullptr);
        return kExitNotInstalled;
    }
    FSRef installFolder;
    if (!CheckInstallData(installFolder)) {
        UAlerts::DisplayWarning(Text(str_NoDataFolder), true, nullptr);
        return kExitNotInstalled;
    }

    CString intro = Text(str_InstallIntro);
    intro.Format(Text(str_ProductName));
    intro += " ";
    intro += Text(str_ProductVersion);
    CString message = Text(str_InstallMessage);
    message.Format(Text(str_ProductName));
    // A cancel is the user's choice; an introduction nobody saw (no display, no terminal; the
    // platform has said so on stderr) installs nothing and is a failure.
    if (!UAlerts::DisplayAlert(UAlerts::kNoteAlert, intro, message, Text(str_InstallButton), CString(), true, false,
                               nullptr))
        return PlatformLastAlertAnswered() ? kExitDone : kExitNotInstalled;

    try {
        return Install(installFolder) ? kExitDone : kExitNotInstalled;
    } catch (CException const& e) {
        UErrors::DisplayError(e, Text(str_InstallError), nullptr);
        return kExitNotInstalled;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            // Help that did not reach its reader is a failure, said in one line.
            if (std::fputs(kUsage, stdout) == EOF || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "Installer: cannot write the help: %s\n", std::strerror(errno));
                return kExitNotInstalled;
            }
            return kExitDone;
        }
        std::fputs("Installer: it takes no arguments but --help; nothing was installed (usage: Installer [--help])\n",
                   stderr);
        return kExitUsage;
    }
    try {
        return Run();
    } catch (CException const& e) {
        try {
            UErrors::DisplayError(e, Text(str_InitAppError), nullptr);
        } catch (...) {
        }
    } catch (...) {
        try {
            UErrors::DisplayError(Text(str_InitAppError), nullptr);
        } catch (...) {
        }
    }
    return kExitNotInstalled;
}
