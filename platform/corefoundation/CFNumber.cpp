// CFNumber and CFBoolean. A number keeps the type it was made with and its value as a 64-bit
// integer or a double; reading converts and reports whether the conversion was exact.
#include "carbon/CFNumber.h"
#include "corefoundation/CFRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// Implements boolean and number objects over the shared runtime Object. KindOf folds the public
// number types into a few storage kinds, and creating, sizing and reading a number all branch on
// that kind. CFNumberCreate fills either the integer or the double field and records which in
// isFloat; nothing changes the value afterwards. Equality is whatever CFNumberCompare calls equal,
// across integers and doubles alike, so a change to the comparison has to be matched in Hash.
struct __CFBoolean : platform::cf::Object {
    explicit __CFBoolean(bool v) : Object(platform::cf::kBooleanTypeID), value(v) {}
    bool Equal(Object const& other) const override
    {
        // The cast is unchecked, so the caller must already know that other is a boolean.
        return value == static_cast<__CFBoolean const&>(other).value;
    }
    CFHashCode Hash() const override { return value ? 1 : 0; }
    bool const value;
};

struct __CFNumber : platform::cf::Object {
    __CFNumber(CFNumberType t, bool f) : Object(platform::cf::kNumberTypeID), type(t), isFloat(f) {}
    bool Equal(Object const& other) const override;
    CFHashCode Hash() const override;

    // Kept exactly as requested, aliases included: a number made with kCFNumberIntType reports
    // that type and not kCFNumberSInt32Type.
    CFNumberType const type;
    bool const isFloat;
    // isFloat tells which of integer and real holds the value; the other stays 0 and carries no
    // meaning.
    SInt64 integer = 0;
    double real = 0;
};

namespace {

__CFBoolean const* MakeBoolean(bool value)
{
    auto* b = new __CFBoolean(value);
    platform::cf::MakeImmortal(b);
    return b;
}

__CFNumber const* NumberOf(CFTypeRef cf)
{
    return platform::cf::ObjectOf<__CFNumber>(cf, platform::cf::kNumberTypeID);
}

enum class Kind { kInvalid, kInt8, kInt16, kInt32, kInt64, kFloat32, kFloat64 };

// Types that share a width and format map to one kind. Anything unlisted becomes kInvalid, on
// which CFNumberCreate and CFNumberGetValue refuse to touch the caller's memory.
Kind KindOf(CFNumberType type)
{
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return Kind::kInt8;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return Kind::kInt16;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return Kind::kInt32;
    case kCFNumberLongType:
        // long is 8 bytes on LP64 platforms and 4 elsewhere, and the kind decides how many bytes
        // are copied from or to the caller.
        return sizeof(long) == 8 ? Kind::kInt64 : Kind::kInt32;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
        return Kind::kInt64;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return Kind::kFloat32;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return Kind::kFloat64;
    default:
        return Kind::kInvalid;
    }
}

bool IsFloat(Kind kind)
{
    return kind == Kind::kFloat32 || kind == Kind::kFloat64;
}

CFIndex SizeOf(Kind kind)
{
    switch (kind) {
    case Kind::kInt8:
        return 1;
    case Kind::kInt16:
        return 2;
    case Kind::kInt32:
    case Kind::kFloat32:
        return 4;
    case Kind::kInt64:
    case Kind::kFloat64:
        return 8;
    default:
        return 0;
    }
}

// Writes the low bits even when they do not fit, then widens them back to see whether anything was
// lost: 300 stored as SInt8 writes 44 and returns false. memcpy lets out be unaligned.
template <typename T>
bool StoreInteger(SInt64 value, void* out)
{
    T narrowed = static_cast<T>(value);
    std::memcpy(out, &narrowed, sizeof narrowed);
    return static_cast<SInt64>(narrowed) == value;
}

// Converts a double to an integer of type T, clamping; exact only for integral values in range.
template <typename T>
bool StoreIntegerFromReal(double value, void* out)
{
    T narrowed;
    bool exact = true;
    // NaN fails both range comparisons below and would reach the plain cast, which is undefined
    // for it.
    if (std::isnan(value)) {
        narrowed = 0;
        exact = false;
    } else if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
        narrowed = std::numeric_limits<T>::min();
        // For SInt8, -128.0 is exact, while -128.5 also clamps to -128 but reports false.
        exact = value == static_cast<double>(narrowed);
    } else if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
        narrowed = std::numeric_limits<T>::max();
        // The 64-bit maximum, 2^63 - 1, rounds up to 2^63 as a double. A value equal to that bound
        // is therefore already out of range, and the size test keeps it from counting as exact.
        exact = value == static_cast<double>(narrowed) && sizeof(T) < 8;
    } else {
        // The value now lies strictly between the limits, so the cast is defined; it drops the
        // fraction, and 12.7 gives 12 and false.
        narrowed = static_cast<T>(value);
        exact = static_cast<double>(narrowed) == value;
    }
    std::memcpy(out, &narrowed, sizeof narrowed);
    return exact;
}

// Integers beyond 2^53 in magnitude may be rounded here, so callers that need exactness check the
// integer separately.
double AsReal(__CFNumber const* n)
{
    return n->isFloat ? n->real : static_cast<double>(n->integer);
}

} // namespace

CFBooleanRef const kCFBooleanTrue = MakeBoolean(true);
CFBooleanRef const kCFBooleanFalse = MakeBoolean(false);

bool __CFNumber::Equal(Object const& other) const
{
    // Going through the comparison makes integer 3 equal to 3.0, whatever types they were made
    // with, and makes NaN equal to NaN.
    return CFNumberCompare(this, static_cast<__CFNumber const*>(&other), nullptr) == kCFCompareEqualTo;
}

CFHashCode __CFNumber::Hash() const
{
    if (!isFloat)
        return static_cast<CFHashCode>(integer);
    // A whole double hashes as the integer of the same value, because 3.0 and 3 are equal; -0.0
    // likewise hashes as 0. The magnitude limit keeps the cast within SInt64.
    if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.2e18)
        return static_cast<CFHashCode>(static_cast<SInt64>(real));
    UInt64 bits;
    std::memcpy(&bits, &real, sizeof bits);
    return static_cast<CFHashCode>(bits);
}

CFTypeID CFBooleanGetTypeID(void)
{
    return platform::cf::kBooleanTypeID;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    auto const* b = platform::cf::ObjectOf<__CFBoolean>(boolean, platform::cf::kBooleanTypeID);
    return b && b->value;
}

CFTypeID CFNumberGetTypeID(void)
{
    return platform::cf::kNumberTypeID;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, void const* valuePtr)
{
    Kind kind = KindOf(theType);
    if (kind == Kind::kInvalid || valuePtr == nullptr)
        return nullptr;
    auto* n = new (std::nothrow) __CFNumber(theType, IsFloat(kind));
    if (!n)
        return nullptr;
    switch (kind) {
    case Kind::kInt8: {
        // The value is copied out because valuePtr need not be aligned; assigning it to integer
        // then extends the sign, so the byte 0xFF becomes -1.
        SInt8 v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->integer = v;
        break;
    }
    case Kind::kInt16: {
        SInt16 v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->integer = v;
        break;
    }
    case Kind::kInt32: {
        SInt32 v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->integer = v;
        break;
    }
    case Kind::kInt64:
        std::memcpy(&n->integer, valuePtr, sizeof n->integer);
        break;
    case Kind::kFloat32: {
        float v;
        std::memcpy(&v, valuePtr, sizeof v);
        // Widening to double is exact, so reading the number back as Float32 returns the same
        // value.
        n->real = v;
        break;
    }
    case Kind::kFloat64:
        std::memcpy(&n->real, valuePtr, sizeof n->real);
        break;
    case Kind::kInvalid:
        break;
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    auto const* n = NumberOf(number);
    return n ? n->type : 0;
}

CFIndex CFNumberGetByteSize(CFNumberRef number)
{
    auto const* n = NumberOf(number);
    return n ? SizeOf(KindOf(n->type)) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    auto const* n = NumberOf(number);
    return n && n->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr)
{
    auto const* n = NumberOf(number);
    Kind kind = KindOf(theType);
    // These refusals leave the output untouched. A false result further down comes after a write
    // and means only that the value was changed by the conversion.
    if (!n || kind == Kind::kInvalid || valuePtr == nullptr)
        return false;
    if (IsFloat(kind)) {
        double value = AsReal(n);
        // The round trip exposes rounding: 9007199254740993 (2^53 + 1) becomes 9007199254740992 as
        // a double, so the result is false.
        bool exact = n->isFloat || static_cast<SInt64>(value) == n->integer;
        if (kind == Kind::kFloat32) {
            float f = static_cast<float>(value);
            std::memcpy(valuePtr, &f, sizeof f);
            // NaN never equals itself, so it is accepted explicitly. The double 0.1 is written as
            // the nearest float but reported as inexact.
            return exact && (std::isnan(value) || static_cast<double>(f) == value);
        }
        std::memcpy(valuePtr, &value, sizeof value);
        return exact;
    }
    if (n->isFloat) {
        switch (kind) {
        case Kind::kInt8:
            return StoreIntegerFromReal<SInt8>(n->real, valuePtr);
        case Kind::kInt16:
            return StoreIntegerFromReal<SInt16>(n->real, valuePtr);
        case Kind::kInt32:
            return StoreIntegerFromReal<SInt32>(n->real, valuePtr);
        default:
            return StoreIntegerFromReal<SInt64>(n->real, valuePtr);
        }
    }
    switch (kind) {
    case Kind::kInt8:
        return StoreInteger<SInt8>(n->integer, valuePtr);
    case Kind::kInt16:
        return StoreInteger<SInt16>(n->integer, valuePtr);
    case Kind::kInt32:
        return StoreInteger<SInt32>(n->integer, valuePtr);
    default:
        return StoreInteger<SInt64>(n->integer, valuePtr);
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*)
{
    auto const* a = NumberOf(number);
    auto const* b = NumberOf(otherNumber);
    // A missing operand sorts before a number, and two missing operands are equal.
    if (!a || !b)
        return a ? kCFCompareGreaterThan : (b ? kCFCompareLessThan : kCFCompareEqualTo);
    // Two integers are compared as integers, since neighbours above 2^53 can become the same
    // double.
    if (!a->isFloat && !b->isFloat)
        return a->integer < b->integer ? kCFCompareLessThan
                                       : (a->integer > b->integer ? kCFCompareGreaterThan : kCFCompareEqualTo);
    double x = AsReal(a);
    double y = AsReal(b);
    if (x < y)
        return kCFCompareLessThan;
    if (x > y)
        return kCFCompareGreaterThan;
    if (x == y) {
        // A double and a large integer can meet at the same double; compare the integer exactly.
        if (a->isFloat != b->isFloat) {
            SInt64 i = a->isFloat ? b->integer : a->integer;
            double r = a->isFloat ? a->real : b->real;
            // This bound is 2^63, one more than the largest SInt64, so the double is the greater
            // operand. Leaving here also keeps the next cast in range.
            if (r >= 9.2233720368547758e18)
                return a->isFloat ? kCFCompareGreaterThan : kCFCompareLessThan;
            SInt64 ri = static_cast<SInt64>(r);
            // With the integer 2^53 + 1 against the double 2^53, both convert to 2^53, but ri is
            // one less than i, so the double sorts first. The test on a->isFloat puts the operands
            // back in the caller's order.
            if (ri != i)
                return (a->isFloat ? ri < i : i < ri) ? kCFCompareLessThan : kCFCompareGreaterThan;
        }
        return kCFCompareEqualTo;
    }
    // NaN sorts after every number and equals itself.
    bool an = std::isnan(x), bn = std::isnan(y);
    return an == bn ? kCFCompareEqualTo : (an ? kCFCompareGreaterThan : kCFCompareLessThan);
}
