// CFPlugIn: factories and plug-in types read from bundles' information dictionaries, instance
// creation through the factory functions, and instance counting that keeps a plug-in loaded
// while any of its instances lives.
//
// A plug-in with instances holds one reference to itself. When its last instance goes away the
// hold is not given back at once: that call comes from the plug-in's own code, which must not
// be unloaded under its feet. The hold waits on an idle list until the host's next plug-in or
// bundle call; then, if nothing else holds the plug-in, it is freed and its executable closed.
#include "carbon/CFPlugIn.h"

#include "carbon/CFDictionary.h"
#include "corefoundation/CFBundleObject.h"
#include "corefoundation/CFStringObject.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::cf::BundleLock;
using platform::cf::BundleOf;
using platform::cf::LiveBundles;
using platform::cf::UTF8Of;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Any thread, under BundleLock() (docs/platform.md, "Threads").
std::vector<__CFBundle*>& IdlePlugIns()
{
    static auto* idle = new std::vector<__CFBundle*>();
    return *idle;
}

CFStringRef FactoriesKey()
{
    static CFStringRef const key = platform::cf::MakeConstantString(u"CFPlugInFactories");
    return key;
}

CFStringRef TypesKey()
{
    static CFStringRef const key = platform::cf::MakeConstantString(u"CFPlugInTypes");
    return key;
}

struct FactoryContext {
    __CFBundle* bundle;
};

void AddFactory(void const* key, void const* value, void* context)
{
    auto* bundle = static_cast<FactoryContext*>(context)->bundle;
    std::string function;
    if (!UTF8Of(value, function) || function.empty() || function.find('\0') != std::string::npos)
        return;
    CFUUIDRef factory = CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(key));
    if (!factory)
        return;
    for (auto const& f : bundle->factories)
        if (CFEqual(f.factory, factory)) {
            CFRelease(factory);
            return;
        }
    bundle->factories.push_back({factory, function});
}

void AddType(void const* key, void const* value, void* context)
{
    auto* bundle = static_cast<FactoryContext*>(context)->bundle;
    if (CFGetTypeID(value) != CFArrayGetTypeID())
        return;
    CFUUIDRef type = CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(key));
    if (!type)
        return;
    __CFBundle::PlugInType entry{type, {}};
    auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i) {
        auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i));
        if (CFGetTypeID(text) != CFStringGetTypeID())
            continue;
        if (CFUUIDRef factory = CFUUIDCreateFromString(nullptr, text))
            entry.factories.push_back(factory);
    }
    bundle->types.push_back(std::move(entry));
}

__CFBundle::Factory const* FactoryIn(__CFBundle const* bundle, CFUUIDRef factory)
{
    for (auto const& f : bundle->factories)
        if (CFEqual(f.factory, factory))
            return &f;
    return nullptr;
}

bool MakesType(__CFBundle const* bundle, CFUUIDRef factory, CFUUIDRef type)
{
    for (auto const& t : bundle->types)
        if (CFEqual(t.type, type))
            for (auto const* f : t.factories)
                if (CFEqual(f, factory))
                    return true;
    return false;
}

// The live bundle that declares a factory (oldest first), or null.
__CFBundle* OwnerOfFactory(CFUUIDRef factory)
{
    for (auto* bundle : LiveBundles())
        if (bundle->refCount.load(std::memory_order_relaxed) > 0 && FactoryIn(bundle, factory))
            return bundle;
    return nullptr;
}

// Appends the factories of one bundle that make type and have a function.
void CollectFactories(__CFBundle const* bundle, CFUUIDRef type, CFMutableArrayRef out)
{
    for (auto const& t : bundle->types) {
        if (!CFEqual(t.type, type))
            continue;
        for (auto const* f : t.factories)
            if (FactoryIn(bundle, f) &&
                !CFArrayContainsValue(out, CFRangeMake(0, CFArrayGetCount(out)), f))
                CFArrayAppendValue(out, f);
    }
}

} // namespace

namespace platform::cf {

void ReadPlugInInfo(__CFBundle* bundle)
{
    FactoryContext context{bundle};
    auto factories = static_cast<CFDictionaryRef>(CFDictionaryGetValue(bundle->info, FactoriesKey()));
    if (CFGetTypeID(factories) == CFDictionaryGetTypeID())
        CFDictionaryApplyFunction(factories, AddFactory, &context);
    auto types = static_cast<CFDictionaryRef>(CFDictionaryGetValue(bundle->info, TypesKey()));
    if (CFGetTypeID(types) == CFDictionaryGetTypeID())
        CFDictionaryApplyFunction(types, AddType, &context);
}

void ReleaseIdlePlugIns()
{
    std::vector<__CFBundle*> released;
    {
        Lock lock(BundleLock());
        released.swap(IdlePlugIns());
    }
    for (auto* bundle : released)
        CFRelease(bundle);
}

} // namespace platform::cf

CFTypeID CFPlugInGetTypeID(void)
{
    return CFBundleGetTypeID();
}

CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL)
{
    return CFBundleCreate(allocator, plugInURL);
}

CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn)
{
    return BundleOf(plugIn);
}

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID)
{
    platform::cf::ReleaseIdlePlugIns();
    CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    if (!out || CFGetTypeID(typeUUID) != CFUUIDGetTypeID())
        return out;
    Lock lock(BundleLock());
    for (auto const* bundle : LiveBundles())
        if (bundle->refCount.load(std::memory_order_relaxed) > 0)
            CollectFactories(bundle, typeUUID, out);
    return out;
}

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn)
{
    platform::cf::ReleaseIdlePlugIns();
    CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    auto const* bundle = BundleOf(plugIn);
    if (!out || !bundle || CFGetTypeID(typeUUID) != CFUUIDGetTypeID())
        return out;
    Lock lock(BundleLock());
    CollectFactories(bundle, typeUUID, out);
    return out;
}

void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID)
{
    platform::cf::ReleaseIdlePlugIns();
    if (CFGetTypeID(factoryUUID) != CFUUIDGetTypeID() || CFGetTypeID(typeUUID) != CFUUIDGetTypeID())
        return nullptr;
    __CFBundle* bundle = nullptr;
    std::string function;
    {
        Lock lock(BundleLock());
        bundle = OwnerOfFactory(factoryUUID);
        if (!bundle || !MakesType(bundle, factoryUUID, typeUUID))
            return nullptr;
        function = FactoryIn(bundle, factoryUUID)->function;
        CFRetain(bundle);
    }
    void* instance = nullptr;
    if (CFBundleLoadExecutable(bundle)) {
        void* symbol = dlsym(bundle->handle, function.c_str());
        if (symbol) {
            auto factory = reinterpret_cast<CFPlugInFactoryFunction>(symbol);
            instance = factory(allocator, typeUUID);
        }
    }
    CFRelease(bundle);
    return instance;
}

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID)
{
    Lock lock(BundleLock());
    __CFBundle* bundle = OwnerOfFactory(factoryID);
    if (!bundle)
        return;
    if (bundle->instanceCount++ == 0) {
        auto& idle = IdlePlugIns();
        auto it = std::find(idle.begin(), idle.end(), bundle);
        if (it != idle.end())
            idle.erase(it); // the hold that waited there is taken up again
        else
            CFRetain(bundle);
    }
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID)
{
    Lock lock(BundleLock());
    __CFBundle* bundle = OwnerOfFactory(factoryID);
    if (!bundle || bundle->instanceCount == 0)
        return;
    if (--bundle->instanceCount == 0)
        IdlePlugIns().push_back(bundle);
}
