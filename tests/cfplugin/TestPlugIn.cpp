// A plug-in for the CFPlugIn tests: one factory making COM-style instances that register with
// the platform, one factory that fails, and a counter of live instances.
#include "carbon/CFPlugInCOM.h"

#include <cstdlib>

// Gives the exported functions unmangled, visible names, so that they can be looked up by name in
// the loaded plug-in. TestPlugInFactory creates an instance with one reference, registers it and
// raises the live count; the Release that brings its references to zero undoes all three. A test
// can therefore compare the count before and after to see whether an instance was really
// destroyed.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// 6F1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F
CFUUIDRef FactoryID()
{
    // A constant UUID is not owned by the caller, so FactoryID can be called repeatedly without a
    // release.
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x6F, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73,
                                          0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F);
}

int sLiveInstances = 0;

struct Instance {
    // Must stay first: COM callers read the table pointer from the start of the object.
    IUnknownVTbl* table;
    ULONG refCount;
};

HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out)
{
    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(nullptr, iid);
    bool known = CFEqual(requested, IUnknownUUID);
    CFRelease(requested);
    if (!known) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // With the creator's reference this makes 2, so two Release calls are needed to reach zero.
    static_cast<Instance*>(self)->refCount++;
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
    ULONG count = --instance->refCount;
    if (count == 0) {
        CFPlugInRemoveInstanceForFactory(FactoryID());
        std::free(instance->table);
        std::free(instance);
        --sLiveInstances;
    }
    return count;
}

} // namespace

EXPORT void* TestPlugInFactory(CFAllocatorRef, CFUUIDRef)
{
    auto* instance = static_cast<Instance*>(std::calloc(1, sizeof(Instance)));
    // calloc also zeroes the table's reserved slot, which is not set below.
    auto* table = static_cast<IUnknownVTbl*>(std::calloc(1, sizeof(IUnknownVTbl)));
    table->QueryInterface = QueryInterface;
    table->AddRef = AddRef;
    table->Release = Release;
    instance->table = table;
    instance->refCount = 1;
    CFPlugInAddInstanceForFactory(FactoryID());
    ++sLiveInstances;
    return instance;
}

EXPORT void* TestPlugInNullFactory(CFAllocatorRef, CFUUIDRef)
{
    // Stands for a failed creation: nothing is registered and the live count stays unchanged.
    return nullptr;
}

EXPORT int TestPlugInLiveInstances()
{
    return sLiveInstances;
}
