// CFDictionary: a hash table of key-value entries, keyed by the key callbacks' hash and equality.
#include "corefoundation/CFCollectionObjects.h"

#include "carbon/CFString.h"

#include <new>
#include <utility>

using platform::cf::DictionaryOf;

namespace {

void const* RetainType(CFAllocatorRef, void const* value)
{
    return CFRetain(value);
}

// A string key is copied so that later edits of the caller's mutable string cannot change its hash
// inside the table. Other keys, and strings whose copy fails, are retained instead. Either way
// there is one hold, which ReleaseType gives back.
void const* CopyStringKey(CFAllocatorRef allocator, void const* value)
{
    if (CFGetTypeID(value) == CFStringGetTypeID())
        if (CFStringRef copy = CFStringCreateCopy(allocator, static_cast<CFStringRef>(value)))
            return copy;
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

CFHashCode HashType(void const* value)
{
    return CFHash(value);
}

__CFDictionary* MutableDictionaryOf(CFMutableDictionaryRef theDict)
{
    auto const* d = DictionaryOf(theDict);
    return d && d->mutableDictionary ? const_cast<__CFDictionary*>(d) : nullptr;
}

} // namespace

// Equality and hash belong together: keys that CFEqual finds equal must have the same CFHash, or
// lookups miss them.
CFDictionaryKeyCallBacks const kCFTypeDictionaryKeyCallBacks = {0, RetainType, ReleaseType, nullptr, EqualType,
                                                                HashType};
CFDictionaryKeyCallBacks const kCFCopyStringDictionaryKeyCallBacks = {0, CopyStringKey, ReleaseType, nullptr,
                                                                      EqualType, HashType};
CFDictionaryValueCallBacks const kCFTypeDictionaryValueCallBacks = {0, RetainType, ReleaseType, nullptr, EqualType};

// Copies the callbacks, so the caller's structs may go away. A null table means bare pointers:
// nothing is retained, and keys and values are compared by address.
__CFDictionary::__CFDictionary(CFDictionaryKeyCallBacks const* keyCallBacks,
                               CFDictionaryValueCallBacks const* valueCallBacks, bool isMutable)
    : Object(platform::cf::kDictionaryTypeID),
      keyCallbacks(keyCallBacks ? *keyCallBacks : CFDictionaryKeyCallBacks{0, nullptr, nullptr, nullptr, nullptr, nullptr}),
      valueCallbacks(valueCallBacks ? *valueCallBacks
                                    : CFDictionaryValueCallBacks{0, nullptr, nullptr, nullptr, nullptr}),
      mutableDictionary(isMutable)
{
}

__CFDictionary::~__CFDictionary()
{
    Table old;
    // The entries are swapped out first, so that a release callback that reaches this table finds
    // it empty and not partly released.
    old.swap(entries);
    for (auto const& [hash, entry] : old) {
        if (keyCallbacks.release)
            keyCallbacks.release(nullptr, entry.key);
        if (valueCallbacks.release)
            valueCallbacks.release(nullptr, entry.value);
    }
}

CFHashCode __CFDictionary::HashKey(void const* key) const
{
    // Without a hash callback the address is the hash, which suits comparison by address. An equal
    // callback needs a matching hash callback, since equal keys at different addresses would
    // otherwise be filed under different hashes.
    return keyCallbacks.hash ? keyCallbacks.hash(key) : reinterpret_cast<CFHashCode>(key);
}

bool __CFDictionary::KeysEqual(void const* a, void const* b) const
{
    // Identical pointers are equal without a call, which also covers a table without an equal
    // callback.
    return a == b || (keyCallbacks.equal && keyCallbacks.equal(a, b));
}

bool __CFDictionary::ValuesEqual(void const* a, void const* b) const
{
    return a == b || (valueCallbacks.equal && valueCallbacks.equal(a, b));
}

__CFDictionary::Table::iterator __CFDictionary::Find(void const* key)
{
    // Narrows the search to entries with the same full hash; KeysEqual then tells apart different
    // keys that share it.
    auto [first, last] = entries.equal_range(HashKey(key));
    for (auto it = first; it != last; ++it)
        if (KeysEqual(it->second.key, key))
            return it;
    return entries.end();
}

__CFDictionary::Table::const_iterator __CFDictionary::Find(void const* key) const
{
    // Shares the search above. The cast is possible because that search changes nothing in the
    // table.
    return const_cast<__CFDictionary*>(this)->Find(key);
}

// The flags choose what happens: replace and add together set the value either way, add alone
// leaves an existing entry as it is, and replace alone would change only a key already present.
void __CFDictionary::Set(void const* key, void const* value, bool replace, bool add)
{
    auto it = Find(key);
    if (it != entries.end()) {
        if (!replace)
            return;
        void const* old = it->second.value;
        // The new value is retained before the old one is released, in case both are the same
        // object with no other hold. The key already stored stays, and the caller's key is not
        // retained.
        it->second.value = valueCallbacks.retain ? valueCallbacks.retain(nullptr, value) : value;
        if (valueCallbacks.release)
            valueCallbacks.release(nullptr, old);
        return;
    }
    if (!add)
        return;
    Entry entry{keyCallbacks.retain ? keyCallbacks.retain(nullptr, key) : key,
                valueCallbacks.retain ? valueCallbacks.retain(nullptr, value) : value};
    // The hash comes from the caller's key, while the stored key may be a copy, so a retain
    // callback that copies must keep the hash the same.
    entries.emplace(HashKey(key), entry);
}

void __CFDictionary::Erase(Table::iterator where)
{
    // The entry is copied out and erased before its release, because erasing ends the iterator's
    // use and a callback may come back to this dictionary.
    Entry entry = where->second;
    entries.erase(where);
    if (keyCallbacks.release)
        keyCallbacks.release(nullptr, entry.key);
    if (valueCallbacks.release)
        valueCallbacks.release(nullptr, entry.value);
}

bool __CFDictionary::Equal(Object const& other) const
{
    auto const& o = static_cast<__CFDictionary const&>(other);
    if (entries.size() != o.entries.size())
        return false;
    for (auto const& [hash, entry] : entries) {
        // Keys are unique within a table, so equal counts and a match for each key here are
        // enough, with no second pass from the other side. The lookup uses the other dictionary's
        // key callbacks, the value comparison this one's.
        auto it = o.Find(entry.key);
        if (it == o.entries.end() || !ValuesEqual(entry.value, it->second.value))
            return false;
    }
    return true;
}

CFTypeID CFDictionaryGetTypeID(void)
{
    return platform::cf::kDictionaryTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, void const** keys, void const** values, CFIndex numValues,
                                   CFDictionaryKeyCallBacks const* keyCallBacks,
                                   CFDictionaryValueCallBacks const* valueCallBacks)
{
    if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr)))
        return nullptr;
    auto* dict = new (std::nothrow) __CFDictionary(keyCallBacks, valueCallBacks, false);
    if (!dict)
        return nullptr;
    // A repeated key keeps its first key object and takes the last value: keys a, b, a with values
    // 1, 2, 3 give two entries, with a at 3.
    for (CFIndex i = 0; i < numValues; ++i)
        dict->Set(keys[i], values[i], true, true);
    return dict;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 CFDictionaryKeyCallBacks const* keyCallBacks,
                                                 CFDictionaryValueCallBacks const* valueCallBacks)
{
    // The capacity is only checked for its sign and is otherwise unused.
    if (capacity < 0)
        return nullptr;
    return new (std::nothrow) __CFDictionary(keyCallBacks, valueCallBacks, true);
}

namespace {

__CFDictionary* CopyDictionary(CFDictionaryRef theDict, bool isMutable)
{
    auto const* d = DictionaryOf(theDict);
    if (!d)
        return nullptr;
    auto* dict = new (std::nothrow) __CFDictionary(&d->keyCallbacks, &d->valueCallbacks, isMutable);
    if (!dict)
        return nullptr;
    // Adding through Set gives the copy its own holds. With the string-copying callbacks, each
    // string key goes through CopyStringKey again.
    for (auto const& [hash, entry] : d->entries)
        dict->Set(entry.key, entry.value, true, true);
    return dict;
}

} // namespace

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict)
{
    return CopyDictionary(theDict, false);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDictionaryRef theDict)
{
    return capacity < 0 ? nullptr : CopyDictionary(theDict, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
{
    auto const* d = DictionaryOf(theDict);
    return d ? static_cast<CFIndex>(d->entries.size()) : 0;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, void const* key)
{
    auto const* d = DictionaryOf(theDict);
    return d && d->Find(key) != d->entries.end();
}

// Tells a missing key from a key stored with a null value, which CFDictionaryGetValue cannot. When
// the key is missing *value is left untouched, and value itself may be null to ask only about
// presence.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, void const* key, void const** value)
{
    auto const* d = DictionaryOf(theDict);
    if (!d)
        return false;
    auto it = d->Find(key);
    if (it == d->entries.end())
        return false;
    if (value)
        *value = it->second.value;
    return true;
}

void const* CFDictionaryGetValue(CFDictionaryRef theDict, void const* key)
{
    void const* value = nullptr;
    // The value is borrowed: the caller must retain it to keep it after the entry is replaced or
    // removed.
    return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

// Either list may be null; one that is given needs room for CFDictionaryGetCount entries. The same
// index in both belongs to one entry, but the order is that of the hash table and must not be
// relied on.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, void const** keys, void const** values)
{
    auto const* d = DictionaryOf(theDict);
    if (!d)
        return;
    size_t i = 0;
    for (auto const& [hash, entry] : d->entries) {
        if (keys)
            keys[i] = entry.key;
        if (values)
            values[i] = entry.value;
        ++i;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context)
{
    auto const* d = DictionaryOf(theDict);
    if (!d || !applier)
        return;
    // The applier must not add or remove entries of this dictionary, since that can invalidate the
    // iterator in use.
    for (auto const& [hash, entry] : d->entries)
        applier(entry.key, entry.value, context);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, void const* key, void const* value)
{
    if (auto* d = MutableDictionaryOf(theDict))
        d->Set(key, value, true, true);
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, void const* key, void const* value)
{
    // A key already present keeps its value, and neither the new key nor the new value is
    // retained.
    if (auto* d = MutableDictionaryOf(theDict))
        d->Set(key, value, false, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, void const* key)
{
    auto* d = MutableDictionaryOf(theDict);
    if (!d)
        return;
    auto it = d->Find(key);
    // Removing a key that is not there does nothing.
    if (it != d->entries.end())
        d->Erase(it);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict)
{
    auto* d = MutableDictionaryOf(theDict);
    if (!d)
        return;
    // Each entry leaves through Erase, and begin() is asked anew each time, so a release callback
    // may change the table in between. Entries it adds are removed as well before the loop ends.
    while (!d->entries.empty())
        d->Erase(d->entries.begin());
}
