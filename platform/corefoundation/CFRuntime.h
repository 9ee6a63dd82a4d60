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
    kPlugInInstanceTypeID = 33,
    kDateTypeID = 42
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

// The object behind a reference when it has the given type, else null.
template <typename T>
T const* ObjectOf(CFTypeRef cf, CFTypeID type)
{
    auto const* object = AsObject(cf);
    return object && object->typeID == type ? static_cast<T const*>(object) : nullptr;
}

// Constants that live as long as the process (booleans, constant UUIDs, the main bundle) carry
// a count that no sequence of balanced or unbalanced releases brings to 0.
constexpr long kImmortalRefCount = 1L << 40;
inline void MakeImmortal(Object const* object)
{
    object->refCount.store(kImmortalRefCount, std::memory_order_relaxed);
}

} // namespace platform::cf
