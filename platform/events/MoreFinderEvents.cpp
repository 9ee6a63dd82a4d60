/*
 * Asks the Finder to open a file by sending it an open-documents Apple event. The running
 * processes are searched for the Finder, its serial number becomes the event's address, and the
 * file goes in as the direct object. Descriptors are held in a scoped type, so an early return on
 * error needs no cleanup.
 */
#include "carbon/MoreFinderEvents.h"

#include "carbon/AppleEvents.h"
#include "carbon/MacErrors.h"
#include "carbon/Processes.h"
#include "events/DescriptorData.h"

namespace {
OSType const kFinderType = 0x464E4452;    // 'FNDR'
OSType const kFinderCreator = 0x4D414353; // 'MACS'

// Starting from kNoProcess makes GetNextProcess begin at the first process. If none matches, the
// error that ended the walk is returned.
[[nodiscard]] OSErr FindFinder(ProcessSerialNumber& psn)
{
    psn.highLongOfPSN = 0;
    psn.lowLongOfPSN = kNoProcess;
    OSErr err;
    while ((err = GetNextProcess(&psn)) == noErr) {
        ProcessInfoRec info = {};
        info.processInfoLength = sizeof info;
        if (GetProcessInformation(&psn, &info) == noErr && info.processType == kFinderType &&
            info.processSignature == kFinderCreator)
            return noErr;
    }
    return err;
}

// A descriptor disposed of when the scope ends.
struct StDesc : AEDesc {
    // The null state lets the destructor skip a descriptor that was never filled.
    StDesc()
    {
        descriptorType = typeNull;
        dataHandle = nullptr;
    }
    ~StDesc()
    {
        if (dataHandle != nullptr)
            platform::events::DisposeOwnDesc(this);
    }
    StDesc(StDesc const&) = delete;
    StDesc& operator=(StDesc const&) = delete;
};
} // namespace

OSErr MoreFEOpenFile(FSSpec const* fileSpec)
{
    if (fileSpec == nullptr)
        return paramErr;
    ProcessSerialNumber finder;
    OSErr err = FindFinder(finder);
    if (err != noErr)
        return err;
    StDesc address;
    if ((err = AECreateDesc(typeProcessSerialNumber, &finder, sizeof finder, &address)) != noErr)
        return err;
    StDesc event;
    if ((err = AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &address, kAutoGenerateReturnID,
                                  kAnyTransactionID, &event)) != noErr)
        return err;
    if ((err = AEPutParamPtr(&event, keyDirectObject, typeFSS, fileSpec, sizeof(FSSpec))) != noErr)
        return err;
    StDesc reply;
    // With kAENoReply, success means the event was sent, not that the file was opened.
    return AESend(&event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
}
