/*
 * Lays out how arrays and dictionaries store their contents and keep them alive. Each object has
 * its own copy of the callbacks, which retain what comes in and release what goes out. ArrayOf and
 * DictionaryOf give const access; code that edits must check the mutable flag before casting that
 * away.
 */
#pragma once
// The array and dictionary objects, with the value callbacks they were made with.
#include "carbon/CFArray.h"
#include "carbon/CFDictionary.h"
#include "corefoundation/CFRuntime.h"

#include <unordered_map>
#include <vector>

struct __CFArray : platform::cf::Object {
    __CFArray(CFArrayCallBacks const* callBacks, bool isMutable);
    ~__CFArray() override;
    bool Equal(Object const& other) const override;
    // Equal arrays have equal counts, so the count is a valid hash, though all arrays of one
    // length collide.
    CFHashCode Hash() const override { return values.size(); }

    void const* Retained(void const* value) const;
    void Release(void const* value) const;

    CFArrayCallBacks callbacks;
    bool const mutableArray;
    std::vector<void const*> values;
};

struct __CFDictionary : platform::cf::Object {
    __CFDictionary(CFDictionaryKeyCallBacks const* keyCallBacks, CFDictionaryValueCallBacks const* valueCallBacks,
                   bool isMutable);
    ~__CFDictionary() override;
    bool Equal(Object const& other) const override;
    CFHashCode Hash() const override { return entries.size(); }

    struct Entry {
        void const* key;
        void const* value;
    };
    using Table = std::unordered_multimap<CFHashCode, Entry>;

    CFHashCode HashKey(void const* key) const;
    bool KeysEqual(void const* a, void const* b) const;
    bool ValuesEqual(void const* a, void const* b) const;
    Table::iterator Find(void const* key);
    Table::const_iterator Find(void const* key) const;
    // Adds or replaces; the dictionary retains key and value per its callbacks.
    void Set(void const* key, void const* value, bool replace, bool add);
    void Erase(Table::iterator where);

    CFDictionaryKeyCallBacks keyCallbacks;
    CFDictionaryValueCallBacks valueCallbacks;
    bool const mutableDictionary;
    // Filed by the key's hash, which different keys may share, so Find compares the keys
    // themselves. Set looks a key up before adding it, which keeps equal keys from being stored
    // twice.
    Table entries;
};

namespace platform::cf {

inline __CFArray const* ArrayOf(CFTypeRef cf) { return ObjectOf<__CFArray>(cf, kArrayTypeID); }
inline __CFDictionary const* DictionaryOf(CFTypeRef cf) { return ObjectOf<__CFDictionary>(cf, kDictionaryTypeID); }

} // namespace platform::cf
