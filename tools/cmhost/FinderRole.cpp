/*
 * Takes the Finder's place in the process list and turns open-documents Apple events into calls on
 * an ItemOpener. Register must succeed first: it registers the process, then installs a static
 * handler whose refCon is the FinderRole itself. DispatchEvents runs the queued events through
 * that handler into OpenDocuments, which resolves each item to a path and passes it to the opener.
 * Failures there reach the caller through mFailed, which DispatchEvents reads once the queue has
 * been delivered.
 */
#include "tools/cmhost/FinderRole.h"

#include "tools/cmhost/Diagnostics.h"
#include "tools/cmhost/OutputText.h"

#include "carbon/Desktop.h"
#include "carbon/Files.h"
#include "carbon/MacErrors.h"

#include <cstdio>

namespace {

constexpr OSType kFinderType = 0x464E4452;    // 'FNDR'
constexpr OSType kFinderCreator = 0x4D414353; // 'MACS'
// A Pascal string: the length byte 6, then the six letters. The literal is split because "\x06F"
// would read the F as another hex digit and give 0x6F.
unsigned char const kFinderName[] = "\x06" "Finder";

} // namespace

bool DesktopOpener::Open(std::string const& path)
{
    OSStatus const err = PlatformDesktopShowFolder(path.c_str(), nullptr);
    if (err != noErr) {
        // Without a display only a file manager already running on the session bus could have
        // shown it: say so, and what to do.
        Diagnose(path + ": no file manager, default application or xdg-open could open it (error " +
                 std::to_string(err) + ")" +
                 (PlatformDesktopAvailable() ? std::string()
                                             : std::string("; there is no display: run it on the desktop, or use "
                                                           "choose --dry-run to print the folder")));
        return false;
    }
    return true;
}

bool PrintingOpener::Open(std::string const& path)
{
    std::string const line = "open " + TerminalText(path) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushing here sends the line out at once, and an error in writing it makes the open count as
    // failed.
    return std::fflush(stdout) == 0;
}

FinderRole::FinderRole(ItemOpener& opener) : mOpener(opener) {}

FinderRole::~FinderRole()
{
    // A destructor cannot report, and an ending role has nothing left to lose.
    if (mHandlerInstalled)
        static_cast<void>(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, HandleOpenDocuments, false));
    // Each step is undone by its own flag, so a Register that failed at the handler still gets its
    // process unregistered.
    if (mRegistered)
        static_cast<void>(PlatformUnregisterProcess(&mProcess));
}

bool FinderRole::Register(std::string& problem)
{
    OSErr err = PlatformRegisterProcess(kFinderType, kFinderCreator, kFinderName, &mProcess);
    if (err != noErr) {
        problem = "cannot register as the Finder (error " + std::to_string(err) + ")";
        return false;
    }
    mRegistered = true;
    err = AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, HandleOpenDocuments, this, false);
    if (err != noErr) {
        problem = "cannot install the open-documents handler (error " + std::to_string(err) + ")";
        return false;
    }
    mHandlerInstalled = true;
    return true;
}

bool FinderRole::DispatchEvents()
{
    PlatformDispatchQueuedAppleEvents();
    // mFailed is never reset, so after one failure every later call returns false too.
    return !mFailed;
}

OSErr FinderRole::HandleOpenDocuments(AppleEvent const* event, AppleEvent*, SRefCon refCon)
{
    if (event == nullptr || refCon == nullptr)
        return paramErr;
    return static_cast<FinderRole*>(refCon)->OpenDocuments(*event);
}

// The direct parameter holds the items, one descriptor or a list of them, in any form that
// coerces to a file reference ("fss ", "fsrf", "alis", "furl").
OSErr FinderRole::OpenDocuments(AppleEvent const& event)
{
    AEDescList items;
    AEInitializeDesc(&items);
    // Asking for a list turns a lone descriptor into a list of one, so the loop below serves both
    // forms.
    OSErr err = AEGetParamDesc(&event, keyDirectObject, typeAEList, &items);
    if (err != noErr) {
        Diagnose("an open-documents event names no items (error " + std::to_string(err) + ")");
        mFailed = true;
        return err;
    }
    long count = 0;
    err = AECountItems(&items, &count);
    // Apple event lists count from 1. Item errors stay in itemErr, so one bad item does not stop
    // the rest.
    for (long n = 1; err == noErr && n <= count; ++n) {
        FSRef ref;
        AEKeyword key = 0;
        DescType type = 0;
        Size size = 0;
        OSErr itemErr = AEGetNthPtr(&items, n, typeFSRef, &key, &type, &ref, sizeof ref, &size);
        UInt8 path[4096];
        if (itemErr == noErr)
            itemErr = OSErr(FSRefMakePath(&ref, path, sizeof path));
        if (itemErr != noErr) {
            Diagnose("item " + std::to_string(n) + " of an open-documents event cannot be found (error " +
                     std::to_string(itemErr) + ")");
            mFailed = true;
            continue;
        }
        if (!mOpener.Open(reinterpret_cast<char const*>(path)))
            mFailed = true;
    }
    static_cast<void>(AEDisposeDesc(&items)); // what was read has been used
    return err;
}
