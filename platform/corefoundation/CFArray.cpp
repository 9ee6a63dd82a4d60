// CFArray: a vector of values, retained and released through the array's callbacks.
#include "corefoundation/CFCollectionObjects.h"

#include <new>

using platform::cf::ArrayOf;

namespace {

void const* RetainType(CFAllocatorRef, void const* value)
{
    return CFRetain(value);
}

void ReleaseType(CFAllocatorRef, void const* value)
{
    CFRelease(value);
}

Boolean EqualType(void const* a, void const* b)
{
    return CFEqual(a, b);
}

// Gate for the editing functions. It gives null both when ArrayOf does and for an array made
// immutable, so an edit of either is silently ignored.
__CFArray* MutableArrayOf(CFMutableArrayRef theArray)
{
    auto const* a = ArrayOf(theArray);
    return a && a->mutableArray ? const_cast<__CFArray*>(a) : nullptr;
}

bool RangeIsValid(__CFArray const* a, CFRange range)
{
    // The signs are checked before the casts, since a negative value would become a huge unsigned
    // one. Two non-negative CFIndex values cannot wrap when added as size_t. With 5 values, {3, 2}
    // passes, {5, 0} passes as an empty range and {4, 2} fails.
    return range.location >= 0 && range.length >= 0 &&
           static_cast<size_t>(range.location) + static_cast<size_t>(range.length) <= a->values.size();
}

} // namespace

// Values held through this table must be CF objects or null; CFRetain, CFRelease and CFEqual all
// accept null.
CFArrayCallBacks const kCFTypeArrayCallBacks = {0, RetainType, ReleaseType, nullptr, EqualType};

// The callbacks are copied, so the caller's struct need not outlive the array. Null callbacks
// become a table of nulls: the array then holds bare pointers, retains nothing and compares by
// address.
__CFArray::__CFArray(CFArrayCallBacks const* callBacks, bool isMutable)
    : Object(platform::cf::kArrayTypeID),
      callbacks(callBacks ? *callBacks : CFArrayCallBacks{0, nullptr, nullptr, nullptr, nullptr}),
      mutableArray(isMutable)
{
}

__CFArray::~__CFArray()
{
    // Gives back the hold taken on each value when it was stored.
    for (auto const* value : values)
        Release(value);
}

// The retain callback may return another pointer than it was given, as a copying one does. Callers
// must store this result, because it is what Release is later handed.
void const* __CFArray::Retained(void const* value) const
{
    return callbacks.retain ? callbacks.retain(nullptr, value) : value;
}

void __CFArray::Release(void const* value) const
{
    if (callbacks.release)
        callbacks.release(nullptr, value);
}

// The cast relies on the type IDs having been compared already, as CFEqual does. Order counts, and
// this array's equal callback decides, not the other's.
bool __CFArray::Equal(Object const& other) const
{
    auto const& o = static_cast<__CFArray const&>(other);
    if (values.size() != o.values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        bool same = callbacks.equal ? callbacks.equal(values[i], o.values[i]) : values[i] == o.values[i];
        if (!same)
            return false;
    }
    return true;
}

CFTypeID CFArrayGetTypeID(void)
{
    return platform::cf::kArrayTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, void const** values, CFIndex numValues, CFArrayCallBacks const* callBacks)
{
    // A null values pointer is accepted only with a count of 0, which makes an empty array.
    if (numValues < 0 || (values == nullptr && numValues > 0))
        return nullptr;
    auto* array = new (std::nothrow) __CFArray(callBacks, false);
    if (!array)
        return nullptr;
    array->values.reserve(static_cast<size_t>(numValues));
    for (CFIndex i = 0; i < numValues; ++i)
        array->values.push_back(array->Retained(values[i]));
    return array;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray)
{
    auto const* a = ArrayOf(theArray);
    if (!a)
        return nullptr;
    // CFArrayCreate wants a non-const list, so it gets a temporary copy of the pointers. The new
    // array takes its own holds through the same callbacks.
    auto values = a->values;
    return CFArrayCreate(allocator, values.data(), static_cast<CFIndex>(values.size()), &a->callbacks);
}

// The capacity is only checked for its sign; it neither reserves room nor limits growth.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, CFArrayCallBacks const* callBacks)
{
    if (capacity < 0)
        return nullptr;
    return new (std::nothrow) __CFArray(callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef theArray)
{
    auto const* a = ArrayOf(theArray);
    if (!a || capacity < 0)
        return nullptr;
    auto* array = new (std::nothrow) __CFArray(&a->callbacks, true);
    if (!array)
        return nullptr;
    for (auto const* value : a->values)
        array->values.push_back(array->Retained(value));
    return array;
}

CFIndex CFArrayGetCount(CFArrayRef theArray)
{
    auto const* a = ArrayOf(theArray);
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

void const* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
{
    auto const* a = ArrayOf(theArray);
    if (!a || idx < 0 || static_cast<size_t>(idx) >= a->values.size())
        return nullptr;
    // The value is not retained for the caller, who must retain it to keep it beyond its removal
    // from the array.
    return a->values[static_cast<size_t>(idx)];
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, void const* value)
{
    auto const* a = ArrayOf(theArray);
    if (!a || !RangeIsValid(a, range))
        return kCFNotFound;
    for (CFIndex i = range.location; i < range.location + range.length; ++i) {
        void const* v = a->values[static_cast<size_t>(i)];
        // The address is compared first, so an identical value is found without asking the
        // callback, and without a callback the search is by address alone.
        if (v == value || (a->callbacks.equal && a->callbacks.equal(v, value)))
            return i;
    }
    return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, void const* value)
{
    return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context)
{
    auto const* a = ArrayOf(theArray);
    if (!a || !applier || !RangeIsValid(a, range))
        return;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        applier(a->values[static_cast<size_t>(i)], context);
}

void CFArrayAppendValue(CFMutableArrayRef theArray, void const* value)
{
    if (auto* a = MutableArrayOf(theArray))
        a->values.push_back(a->Retained(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, void const* value)
{
    auto* a = MutableArrayOf(theArray);
    // An index equal to the count is allowed and appends; removal, by contrast, needs an existing
    // index.
    if (!a || idx < 0 || static_cast<size_t>(idx) > a->values.size())
        return;
    a->values.insert(a->values.begin() + idx, a->Retained(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, void const* value)
{
    auto* a = MutableArrayOf(theArray);
    if (!a || idx < 0 || static_cast<size_t>(idx) > a->values.size())
        return;
    if (static_cast<size_t>(idx) == a->values.size()) {
        a->values.push_back(a->Retained(value));
        return;
    }
    void const* old = a->values[static_cast<size_t>(idx)];
    // The new value is retained before the old one is released. If both are the same object and
    // the array has the only hold, the other order would destroy it before it was retained.
    a->values[static_cast<size_t>(idx)] = a->Retained(value);
    a->Release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx)
{
    auto* a = MutableArrayOf(theArray);
    if (!a || idx < 0 || static_cast<size_t>(idx) >= a->values.size())
        return;
    void const* old = a->values[static_cast<size_t>(idx)];
    // The slot goes before the release, because the release may run code that looks at this array
    // and must not find a dead pointer there.
    a->values.erase(a->values.begin() + idx);
    a->Release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray)
{
    auto* a = MutableArrayOf(theArray);
    if (!a)
        return;
    // The values are moved out first, so a release callback that comes back to this array finds it
    // empty rather than half released.
    auto old = std::move(a->values);
    a->values.clear();
    for (auto const* value : old)
        a->Release(value);
}
