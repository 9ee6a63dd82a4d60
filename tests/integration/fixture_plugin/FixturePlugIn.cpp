// A contextual-menu plug-in for the host's tests, independent of Delvetree. Its factories:
//   FixtureFactory      an instance that adds items in every title form the host must read
//                       (Mac OS Roman "TEXT", "utxt" with control characters and an unpaired
//                       surrogate, a divider, a submenu that is a command too) and, for any
//                       chosen command, asks the Finder to open the first selected item;
//   NullFactory         no instance;
//   NoInterfaceFactory  an instance that answers no interface query.
#include "carbon/AppleEvents.h"
#include "carbon/CFPlugIn.h"
#include "carbon/ContextualMenuPlugins.h"
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "carbon/Processes.h"

#include <cstring>
#include <string>

// Builds a C-style plug-in object whose first word points to a table of functions, the layout
// CFPlugIn hosts call through. A factory that yields an object gets it from MakeInstance with one
// reference, and the host then goes through QueryInterface to reach the menu functions.
// ExamineContext fills the host's list through PutItem, and HandleSelection turns the selection
// into an Apple event. The menu functions ignore their instance argument, so the only state kept
// between calls is what the reference counting and the interface query use.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Instance {
    // Must stay the first member: callers holding only a void pointer read the function table from
    // the start of the object.
    ContextualMenuInterfaceStruct* table;
    UInt32 refCount;
    // Owned by the instance and released with it.
    CFUUIDRef factory;
    bool answersQueries;
};

HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out)
{
    auto* instance = static_cast<Instance*>(self);
    CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
    // CFEqual compares the UUIDs' bytes, so the freshly created object matches the constant
    // although the pointers may differ.
    bool const known = CFEqual(asked, kContextualMenuInterfaceID) || CFEqual(asked, IUnknownUUID);
    CFRelease(asked);
    if (!known || !instance->answersQueries) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference, which the caller gives back through
    // Release; a refused query leaves the count alone.
    ++instance->refCount;
    *out = self;
    return S_OK;
}

ULONG AddRef(void* self)
{
    return ++static_cast<Instance*>(self)->refCount;
}

ULONG Release(void* self)
{
    auto* instance = static_cast<Instance*>(self);
    if (--instance->refCount != 0)
        return instance->refCount;
    // Balances the registration in MakeInstance. It needs the factory UUID, so it comes before
    // that is released.
    CFPlugInRemoveInstanceForFactory(instance->factory);
    CFRelease(instance->factory);
    delete instance->table;
    delete instance;
    return 0;
}

// Builds one menu item as a record and appends it to list. A null command, submenu or attributes
// leaves that key out of the record. After the first error the remaining steps are skipped and
// that error is returned.
OSErr PutItem(AEDescList* list, DescType titleType, void const* title, Size titleSize, SInt32 const* command,
              AEDescList const* submenu, SInt32 const* attributes)
{
    AERecord record;
    // An initialized descriptor can be disposed of even when AECreateList fails.
    AEInitializeDesc(&record);
    OSErr err = AECreateList(nullptr, 0, true, &record);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEName, titleType, title, titleSize);
    if (err == noErr && command != nullptr)
        err = AEPutParamPtr(&record, keyContextualMenuCommandID, typeSInt32, command, sizeof *command);
    if (err == noErr && submenu != nullptr)
        err = AEPutParamDesc(&record, keyContextualMenuSubmenu, submenu);
    if (err == noErr && attributes != nullptr)
        err = AEPutParamPtr(&record, keyContextualMenuAttributes, typeSInt32, attributes, sizeof *attributes);
    // Index 0 appends, so items appear in the order of the calls.
    if (err == noErr)
        err = AEPutDesc(list, 0, &record);
    // The list holds its own copy; disposing of the record has nothing to lose.
    static_cast<void>(AEDisposeDesc(&record));
    return err;
}

OSErr PutUnicodeItem(AEDescList* list, std::u16string const& title, SInt32 const* command,
                     AEDescList const* submenu = nullptr, SInt32 const* attributes = nullptr)
{
    // The size is in bytes, two for each UTF-16 unit: "Child" has 5 units and gives 10. No
    // terminator is included.
    return PutItem(list, typeUnicodeText, title.data(), Size(title.size() * 2), command, submenu, attributes);
}

OSStatus ExamineContext(void*, AEDesc const*, AEDescList* items)
{
    SInt32 const ids[] = {0, 1, 2, 3, 4, 5};
    SInt32 const choosable = kMenuItemAttrSubmenuParentChoosable;
    char const roman[] = "Caf\x8E";
    // Length 4 leaves out the array's terminating zero.
    OSErr err = PutItem(items, typeChar, roman, 4, &ids[1], nullptr, nullptr);
    if (err == noErr)
        err = PutUnicodeItem(items, u"Bell\u0007 and \u001b[31mred", &ids[2]);
    if (err == noErr)
        err = PutItem(items, typeChar, "-", 1, &ids[0], nullptr, nullptr);
    // The submenu must be filled before the parent is added, since the parent's record copies it
    // as it is then.
    AEDescList submenu;
    AEInitializeDesc(&submenu);
    if (err == noErr)
        err = AECreateList(nullptr, 0, false, &submenu);
    if (err == noErr)
        err = PutUnicodeItem(&submenu, u"Child", &ids[4]);
    if (err == noErr)
        err = PutUnicodeItem(items, u"Parent", &ids[3], &submenu, &choosable);
    static_cast<void>(AEDisposeDesc(&submenu)); // the parent's record holds its own copy
    std::u16string broken = u"Half x";
    // Index 4 is the space, so the title becomes "Half", a high surrogate and "x". No low
    // surrogate follows, which leaves it unpaired.
    broken[4] = char16_t(0xD800);
    if (err == noErr)
        err = PutUnicodeItem(items, broken, &ids[5]);
    return err;
}

// Sends the Finder an open-documents event for the first selected item (an alias record).
OSStatus HandleSelection(void*, AEDesc* context, long)
{
    AEDesc item;
    AEInitializeDesc(&item);
    AEKeyword key = 0;
    OSErr err = AEGetNthDesc(context, 1, typeAlias, &key, &item);
    Handle alias = nullptr;
    if (err == noErr) {
        // The descriptor's bytes are copied into a handle of exactly their size, because the alias
        // call takes a handle.
        alias = NewHandle(AEGetDescDataSize(&item));
        err = alias != nullptr ? AEGetDescData(&item, *alias, GetHandleSize(alias)) : OSErr(memFullErr);
    }
    static_cast<void>(AEDisposeDesc(&item)); // its data is in alias now
    FSRef ref;
    Boolean changed = false;
    if (err == noErr)
        err = FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(alias), &ref, &changed,
                                           kResolveAliasFileNoUI);
    if (alias != nullptr)
        DisposeHandle(alias);
    FSSpec spec;
    if (err == noErr)
        err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
    // Starting from kNoProcess makes GetNextProcess return the first process. When the loop finds
    // a match, psn still holds it and becomes the event's target.
    ProcessSerialNumber psn{0, kNoProcess};
    bool found = false;
    while (err == noErr && !found && GetNextProcess(&psn) == noErr) {
        ProcessInfoRec info;
        // Zeroing leaves the name and file pointers null, so GetProcessInformation does not write
        // through stray addresses.
        std::memset(&info, 0, sizeof info);
        info.processInfoLength = sizeof info;
        found = GetProcessInformation(&psn, &info) == noErr && info.processSignature == 0x4D414353 &&
                info.processType == 0x464E4452;
    }
    if (err != noErr || !found)
        return err != noErr ? err : OSStatus(procNotFound);
    AEAddressDesc target;
    AppleEvent event, reply;
    AEInitializeDesc(&target);
    AEInitializeDesc(&event);
    AEInitializeDesc(&reply);
    err = AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
    if (err == noErr)
        err = AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target, kAutoGenerateReturnID,
                                 kAnyTransactionID, &event);
    if (err == noErr)
        err = AEPutParamPtr(&event, keyDirectObject, typeFSS, &spec, sizeof spec);
    // With kAENoReply the result covers only the sending; what the receiver does with the event is
    // not reported.
    if (err == noErr)
        err = AESend(&event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
    // The send's answer is the one to report; the descriptors have nothing left to lose.
    static_cast<void>(AEDisposeDesc(&target));
    static_cast<void>(AEDisposeDesc(&event));
    static_cast<void>(AEDisposeDesc(&reply));
    return err;
}

// Nothing is held over from building the menu, so there is nothing to free here.
void PostMenuCleanup(void*) {}

// Returns null, before allocating or registering anything, when the host asks for another plug-in
// type. Otherwise the caller owns the single reference, and the matching Release destroys the
// object.
void* MakeInstance(CFUUIDRef typeID, UInt8 factoryLastByte, bool answersQueries)
{
    if (!CFEqual(typeID, kContextualMenuTypeID))
        return nullptr;
    auto* instance = new Instance;
    instance->table = new ContextualMenuInterfaceStruct{nullptr, QueryInterface, AddRef, Release,
                                                        ExamineContext, HandleSelection, PostMenuCleanup};
    instance->refCount = 1;
    // Only the last byte differs between factories: 0x01 gives the UUID ending in 01.
    instance->factory = CFUUIDCreateWithBytes(nullptr, 0xD5, 0x1E, 0x7A, 0x10, 0x3C, 0x2B, 0x4E, 0x11, 0x9F, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, factoryLastByte);
    instance->answersQueries = answersQueries;
    CFPlugInAddInstanceForFactory(instance->factory);
    return instance;
}

} // namespace

// Factory UUIDs: D51E7A10-3C2B-4E11-9F00-0000000000NN with NN 01, 02 and 03.
FIXTURE_EXPORT void* FixtureFactory(CFAllocatorRef, CFUUIDRef typeID)
{
    return MakeInstance(typeID, 0x01, true);
}

FIXTURE_EXPORT void* NullFactory(CFAllocatorRef, CFUUIDRef)
{
    return nullptr;
}

FIXTURE_EXPORT void* NoInterfaceFactory(CFAllocatorRef, CFUUIDRef typeID)
{
    // The instance is real and counted; its refused queries add no reference, so one Release from
    // the host still frees it.
    return MakeInstance(typeID, 0x03, false);
}
