// The Installer: checks the system and its own install data, introduces itself, copies the
// plug-in into the user's Contextual Menu Items folder, reports success and, when asked,
// runs its relaunch script. It always exits with status 0.
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "installer/CopyTool.h"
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

#include <cstring>

// The install folder, resolved by the check stage for the install stage.
static FSRef sSourceRef;

namespace {

constexpr unsigned short kFirstSupportedSystem = 0x1040;
constexpr long kPathBufferSize = 1024;
constexpr short kRelaunchScriptID = 1000;

CString Text(char const* key)
{
    return UResources::GetString(CString(key));
}

// A key is undefined when the store answers it with the key itself.
bool IsDefined(char const* key)
{
    return Text(key) != key;
}

// Resolves the install data and the install folder; false when anything is missing.
bool CheckInstallData()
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
            installFolder.GetFSRef(sSourceRef, true);
        } catch (...) {
            complete = false;
        }
    }
    CFRelease(resourcesURL);
    return complete;
}


void Install()
{
    UCursor::SetCursor(kWatchCursor);

    UInt8 source[kPathBufferSize];
    UErrors::ThrowIfError(FSRefMakePath(&sSourceRef, source, kPathBufferSize));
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
        return;
    }

    long status = RunCopyTool(reinterpret_cast<char const*>(source), destinationPath);
    if (status != 0)
        UErrors::ThrowError(status);

    if (UAlerts::DisplayAlert(UAlerts::kNoteAlert, Text(str_InstallGood), Text(str_GoodMessage), Text(str_Relaunch),
                              Text(str_Continue), true, false, nullptr))
        UMacAppleScript::ExecuteScript(kRelaunchScriptID);
}

void Run()
{
    UResources::LoadResources();

    if (UMacFeatures::GetSystemVersion() < kFirstSupportedSystem) {
        UAlerts::DisplayWarning(Text(str_InvalidOS), true, nullptr);
        return;
    }
    if (!CheckInstallData()) {
        UAlerts::DisplayWarning(Text(str_NoDataFolder), true, nullptr);
        return;
    }

    CString intro = Text(str_InstallIntro);
    intro.Format(Text(str_ProductName));
    intro += " ";
    intro += Text(str_ProductVersion);
    CString message = Text(str_InstallMessage);
    message.Format(Text(str_ProductName));
    if (!UAlerts::DisplayAlert(UAlerts::kNoteAlert, intro, message, Text(str_InstallButton), CString(), true, false,
                               nullptr))
        return;

    try {
        Install();
    } catch (CException const& e) {
        UErrors::DisplayError(e, Text(str_InstallError), nullptr);
    }
}

} // namespace

int main()
{
    try {
        Run();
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
    return 0;
}
