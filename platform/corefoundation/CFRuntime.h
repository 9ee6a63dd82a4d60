#pragma once
// The object model behind every CF reference of this layer: one polymorphic base with a
// reference count; each CF type derives from it with single inheritance, so a CFTypeRef and a
// pointer to the base are the same address.
#include "carbon/CFBase.h"

#include <atomic>

namespace platform::cf {

enum TypeID : CFTypeID {
    kStringTypeID = 7,
    kURLTypeID = 29,
    kBundleTypeID = 31,
    kPlugInTypeID = 32,
    kUUIDTypeID = 34,
    kArrayTypeID = 19,
    kDictionaryTypeID = 18,
    kDataTypeID = 20,
    kNumberTypeID = 22,
    kBooleanTypeID = 21,
    kPlugInInstanceTypeID = 33
};

struct Object {
    explicit Object(CFTypeID type) : typeID(type) {}
    virtual ~Object() = default;
    virtual bool Equal(Object const& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }

    Object(Object const&) = delete;
    Object& operator=(Object const&) = delete;

    CFTypeID const typeID;
    mutable std::atomic<long> refCount{1};
};

inline Object const* AsObject(CFTypeRef cf)
{
    return static_cast<Object const*>(cf);
}

} // namespace platform::cf
