/*
 * Puts a CContextMenu behind the COM-style function table that the Contextual Menu Manager calls.
 * The exported factory checks the requested type and builds an instance with one reference; the
 * table's functions cast the host's pointer back to that instance and forward to its menu. The
 * last release undoes the registration and frees everything the instance holds. Exceptions are
 * caught at this boundary, because the callers expect plain C functions.
 */
#include "plugin/PlugInInstance.h"

#include "framework/system/AEFileReferences.h"
#include "framework/system/CAEDesc.h"
#include "framework/core/UErrors.h"
#include "framework/resources/UResources.h"

#include <carbon/MacMemory.h>

namespace {
HRESULT PlugInQueryInterface(void* instance, CFUUIDBytes iid, void** out);
ULONG PlugInAddRef(void* instance);
ULONG PlugInRelease(void* instance);
OSStatus PlugInExamineContext(void* instance, AEDesc const* context, AEDesc* commandList);
OSStatus PlugInHandleSelection(void* instance, AEDesc* context, long commandID);
void PlugInPostMenuCleanup(void* instance);

PlugInInstance* InstanceOf(void* instance) { return static_cast<PlugInInstance*>(instance); }

HRESULT PlugInQueryInterface(void* instance, CFUUIDBytes iid, void** out)
{
    // The bytes are turned into a CFUUID so that CFEqual can compare them; the object is owned
    // here and released below whether or not it matched.
    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
    void* answer = nullptr;
    if (requested && (CFEqual(requested, kContextualMenuInterfaceID) || CFEqual(requested, IUnknownUUID))) {
        // The pointer handed out counts as a new reference, which the receiver gives back through
        // Release.
        ++InstanceOf(instance)->refCount;
        answer = instance;
    }
    if (requested)
        CFRelease(requested);
    if (out)
        *out = answer;
    return answer ? S_OK : E_NOINTERFACE;
}

ULONG PlugInAddRef(void* instance) { return ++InstanceOf(instance)->refCount; }

ULONG PlugInRelease(void* instance)
{
    PlugInInstance* plugIn = InstanceOf(instance);
    UInt32 count = --plugIn->refCount;
    if (count != 0)
        return count;
    // The factory ID is needed to unregister, so it is released only afterwards. Both calls
    // balance the CFRetain and the registration in CreateInstance.
    if (plugIn->factoryID) {
        CFPlugInRemoveInstanceForFactory(plugIn->factoryID);
        CFRelease(plugIn->factoryID);
    }
    delete plugIn->menu;
    if (plugIn->interfaceTable)
        DisposePtr(reinterpret_cast<Ptr>(plugIn->interfaceTable));
    // The record came from NewPtr, so it goes back through DisposePtr; the menu, a C++ object,
    // needs delete above.
    DisposePtr(reinterpret_cast<Ptr>(plugIn));
    return 0;
}

OSStatus PlugInExamineContext(void* instance, AEDesc const* context, AEDesc* commandList)
{
    if (context == nullptr || context->descriptorType == typeNull || commandList == nullptr || instance == nullptr ||
        InstanceOf(instance)->menu == nullptr)
        return noErr;
    try {
        CAEDesc list;
        // The menu is given a descriptor list whatever form the context came in; a failed coercion
        // throws and leaves commandList as it was.
        UErrors::ThrowIfError(AECoerceToAEDescList(*context, list));
        InstanceOf(instance)->menu->ExamineContext(list, *commandList);
    } catch (...) {
    }
    return noErr;
}

OSStatus PlugInHandleSelection(void* instance, AEDesc* context, long commandID)
{
    // An instance whose menu could not be created still answers its host, and does nothing.
    if (context == nullptr || context->descriptorType == typeNull || instance == nullptr ||
        InstanceOf(instance)->menu == nullptr)
        return noErr;
    try {
        CAEDesc list;
        UErrors::ThrowIfError(AECoerceToAEDescList(*context, list));
        InstanceOf(instance)->menu->HandleSelection(list, commandID);
    } catch (...) {
    }
    return noErr;
}

void PlugInPostMenuCleanup(void* instance)
{
    if (instance == nullptr || InstanceOf(instance)->menu == nullptr)
        return;
    try {
        InstanceOf(instance)->menu->PostMenuCleanup();
    } catch (...) {
    }
}

PlugInInstance* CreateInstance()
{
    // This and the factory ID come before the first allocation, so a throw from either leaves
    // nothing to free.
    UResources::LoadResources();
    CFUUIDRef factoryID = CContextMenu::GetCMPlugInFactoryID();

    PlugInInstance* instance = reinterpret_cast<PlugInInstance*>(NewPtr(sizeof(PlugInInstance)));
    UErrors::ThrowIfNilMem(instance);
    // NewPtr runs no constructors, so every field is set by hand.
    instance->interfaceTable = nullptr;
    instance->factoryID = nullptr;
    instance->refCount = 0;
    instance->menu = nullptr;

    auto* table = reinterpret_cast<ContextualMenuInterfaceStruct*>(NewPtr(sizeof(ContextualMenuInterfaceStruct)));
    if (table == nullptr) {
        // The instance is freed before ThrowIfNilMem throws, as nobody else holds it yet.
        DisposePtr(reinterpret_cast<Ptr>(instance));
        UErrors::ThrowIfNilMem(table);
    }
    table->_reserved = nullptr;
    table->QueryInterface = PlugInQueryInterface;
    table->AddRef = PlugInAddRef;
    table->Release = PlugInRelease;
    table->ExamineContext = PlugInExamineContext;
    table->HandleSelection = PlugInHandleSelection;
    table->PostMenuCleanup = PlugInPostMenuCleanup;
    instance->interfaceTable = table;

    instance->factoryID = static_cast<CFUUIDRef>(CFRetain(factoryID));
    CFPlugInAddInstanceForFactory(factoryID);
    // This first reference belongs to the factory's caller.
    instance->refCount = 1;

    // A throw here does not fail the creation: the host gets an instance whose menu is null, or
    // one whose Initialize stopped partway.
    try {
        instance->menu = CContextMenu::CreateContextMenu();
        if (instance->menu)
            instance->menu->Initialize();
    } catch (...) {
    }
    return instance;
}
} // namespace

// One reserved slot, three COM entries and three menu entries: 1 + 3 + 3 = 7, with no padding
// between them.
static_assert(sizeof(ContextualMenuInterfaceStruct) == 7 * sizeof(void*), "seven slots");

void* CMPlugInFactory(CFAllocatorRef, CFUUIDRef typeID)
{
    try {
        if (typeID == nullptr || !CFEqual(typeID, kContextualMenuTypeID))
            return nullptr;
        return CreateInstance();
    } catch (...) {
        return nullptr;
    }
}
