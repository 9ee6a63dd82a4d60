/*
 * Keeps objects alive through an atomic count in each, and passes equality and hashing on to the
 * object's own virtual methods. Null is accepted throughout.
 */
#include "corefoundation/CFRuntime.h"

using platform::cf::AsObject;

CFTypeRef CFRetain(CFTypeRef cf)
{
    if (cf)
        AsObject(cf)->refCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    if (!cf)
        return;
    auto const* object = AsObject(cf);
    // The old value 1 means this was the last hold. Acquire-release order makes other threads'
    // earlier writes visible before the delete.
    if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    return cf ? AsObject(cf)->refCount.load(std::memory_order_relaxed) : 0;
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    return cf ? AsObject(cf)->typeID : 0;
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
{
    if (cf1 == cf2)
        return true;
    if (!cf1 || !cf2)
        return false;
    auto const* a = AsObject(cf1);
    auto const* b = AsObject(cf2);
    return a->typeID == b->typeID && a->Equal(*b);
}

CFHashCode CFHash(CFTypeRef cf)
{
    return cf ? AsObject(cf)->Hash() : 0;
}
