/*
 * Checks arrays, dictionaries, numbers, booleans and data for value semantics, ownership and their
 * answers to bad arguments. Retain counts serve as the measure of ownership: an object made here
 * starts at 1, a container with the type callbacks adds one for each place that holds it, and
 * removal or the end of the container takes it back. CFHolder releases what a test created when
 * the scope ends, so the counts in the checks include that one reference. Edits of immutable
 * containers are made through casts to show that they change nothing.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

TEST(CFArray, TypeCallbacksRetainValuesUntilTheArrayGoes)
{
    CFStringRef a = MakeCFString("a");
    CFStringRef b = MakeCFString("b");
    // The array copies these pointers, so the local C array is needed only during the call.
    void const* values[] = {a, b};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(CFGetTypeID(array), CFArrayGetTypeID());
    EXPECT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), a);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), b);
    // An index past the end or below zero answers null instead of reading outside the array.
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
    // One reference is the test's and one the array's; releasing the array leaves the first.
    EXPECT_EQ(CFGetRetainCount(a), 2);
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    CFRelease(a);
    CFRelease(b);
}

// Plain ints on the stack are no CF objects and cannot be retained or compared by CFEqual. Without
// callbacks the array leaves them alone and finds a value by its address.
TEST(CFArray, NullCallbacksStoreRawPointers)
{
    int x = 0, y = 0;
    void const* values[] = {&x, &y};
    CFHolder<CFArrayRef> array(CFArrayCreate(nullptr, values, 2, nullptr));
    EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), &y);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array.get(), CFRangeMake(0, 2), &y), 1);
}

TEST(CFArray, MutableArrayEditsAndImmutableArrayRefusesEdits)
{
    // A capacity of 0 sets no limit.
    CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFHolder<CFStringRef> one(MakeCFString("one"));
    CFHolder<CFStringRef> two(MakeCFString("two"));
    CFArrayAppendValue(array.get(), one.get());
    CFArrayAppendValue(array.get(), two.get());
    // The array is now two, one, two. The same object held twice counts twice, so with the test's
    // own reference its count is 3.
    CFArrayInsertValueAtIndex(array.get(), 0, two.get());
    EXPECT_EQ(CFArrayGetCount(array.get()), 3);
    EXPECT_EQ(CFGetRetainCount(two.get()), 3);
    CFArrayRemoveValueAtIndex(array.get(), 0);
    EXPECT_EQ(CFGetRetainCount(two.get()), 2);
    // Index 7 does not exist; the call is ignored and the count stays at 2.
    CFArrayRemoveValueAtIndex(array.get(), 7);
    EXPECT_EQ(CFArrayGetCount(array.get()), 2);

    // Another object with the same text, so finding it shows that the type callbacks compare by
    // value and not by address.
    CFHolder<CFStringRef> equalToOne(MakeCFString("one"));
    EXPECT_TRUE(CFArrayContainsValue(array.get(), CFRangeMake(0, 2), equalToOne.get()));
    // The range runs to 5 in an array of 2. It is not cut to fit: the answer is no, although the
    // value lies within the valid part.
    EXPECT_FALSE(CFArrayContainsValue(array.get(), CFRangeMake(0, 5), equalToOne.get()));

    // A separate array with its own references to the same objects, equal because its elements
    // are.
    CFHolder<CFArrayRef> copy(CFArrayCreateCopy(nullptr, array.get()));
    EXPECT_TRUE(CFEqual(copy.get(), array.get()));
    // The cast satisfies the compiler only; the object still knows that it is immutable and keeps
    // its 2 values.
    CFArrayAppendValue(const_cast<CFMutableArrayRef>(copy.get()), one.get());
    EXPECT_EQ(CFArrayGetCount(copy.get()), 2);

    CFArrayRemoveAllValues(array.get());
    EXPECT_EQ(CFArrayGetCount(array.get()), 0);
    EXPECT_EQ(CFGetRetainCount(one.get()), 2); // the immutable copy holds it
}

TEST(CFDictionary, KeysCompareByValueAndValuesAreRetained)
{
    CFHolder<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                    &kCFTypeDictionaryValueCallBacks));
    ASSERT_TRUE(dict);
    EXPECT_EQ(CFGetTypeID(dict.get()), CFDictionaryGetTypeID());
    CFHolder<CFStringRef> key(MakeCFString("CFBundleIdentifier"));
    // Equal to key but a different object, so a lookup with it works only if keys are hashed and
    // compared by value.
    CFHolder<CFStringRef> sameKey(MakeCFString("CFBundleIdentifier"));
    CFHolder<CFStringRef> value(MakeCFString("com.example"));
    CFHolder<CFStringRef> other(MakeCFString("com.other"));

    CFDictionarySetValue(dict.get(), key.get(), value.get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
    EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), sameKey.get()));
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), sameKey.get()), value.get());
    // The test's reference and the dictionary's; the lookup above returned the value without
    // adding one.
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);

    // Add leaves an existing entry as it is, while Set below replaces the value and releases the
    // old one, which brings its count back to 1.
    CFDictionaryAddValue(dict.get(), sameKey.get(), other.get());
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), key.get()), value.get());
    CFDictionarySetValue(dict.get(), sameKey.get(), other.get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), key.get()), other.get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);

    CFHolder<CFStringRef> missing(MakeCFString("missing"));
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), missing.get()), nullptr);
    EXPECT_FALSE(CFDictionaryContainsKey(dict.get(), missing.get()));

    // Removal gives up the dictionary's reference too, leaving other with the test's alone.
    CFDictionaryRemoveValue(dict.get(), key.get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 0);
    EXPECT_EQ(CFGetRetainCount(other.get()), 1);
}

// 500 entries are enough to make the table grow and keys collide, which a handful would not show.
TEST(CFDictionary, CreateWithManyKeysFindsEachAndComparesEqual)
{
    std::vector<CFStringRef> keys;
    std::vector<CFNumberRef> values;
    for (SInt32 i = 0; i < 500; ++i) {
        keys.push_back(MakeCFString("key" + std::to_string(i)));
        values.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    }
    // The create call wants arrays of untyped pointers, so the typed vectors are copied into two
    // of that kind.
    std::vector<void const*> k(keys.begin(), keys.end()), v(values.begin(), values.end());
    CFHolder<CFDictionaryRef> dict(CFDictionaryCreate(nullptr, k.data(), v.data(), 500,
                                                      &kCFTypeDictionaryKeyCallBacks,
                                                      &kCFTypeDictionaryValueCallBacks));
    CFHolder<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(nullptr, 0, dict.get()));
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 500);
    EXPECT_TRUE(CFEqual(dict.get(), copy.get()));
    CFHolder<CFStringRef> probe(MakeCFString("key321"));
    // Starts at a value that no entry has, so a lookup that writes nothing cannot pass for a
    // result.
    SInt32 found = -1;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict.get(), probe.get())),
                                 kCFNumberSInt32Type, &found));
    EXPECT_EQ(found, 321);
    // Changes the copy only; the missing key is enough to make the two unequal.
    CFDictionaryRemoveValue(copy.get(), probe.get());
    EXPECT_FALSE(CFEqual(dict.get(), copy.get()));
    // An immutable dictionary ignores edits.
    CFDictionaryRemoveValue(const_cast<CFMutableDictionaryRef>(dict.get()),
                            probe.get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 500);
    // Gives back the references from creation. The dictionaries hold their own and release them
    // when their holders go.
    for (size_t i = 0; i < keys.size(); ++i) {
        CFRelease(keys[i]);
        CFRelease(values[i]);
    }
}

TEST(CFNumber, ValuesConvertAndReportLoss)
{
    SInt32 i32 = -7;
    // 2^40 needs 41 bits, so it fits in 64 bits and not in 32.
    SInt64 big = (SInt64)1 << 40;
    double half = 2.5;
    CFHolder<CFNumberRef> small(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i32));
    CFHolder<CFNumberRef> large(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
    CFHolder<CFNumberRef> real(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    EXPECT_EQ(CFGetTypeID(small.get()), CFNumberGetTypeID());
    EXPECT_EQ(CFNumberGetType(small.get()), kCFNumberSInt32Type);
    EXPECT_FALSE(CFNumberIsFloatType(small.get()));
    EXPECT_TRUE(CFNumberIsFloatType(real.get()));

    SInt64 asLong = 0;
    // A number converts to a wider type than the one it was made with; the result is true when
    // nothing is lost.
    EXPECT_TRUE(CFNumberGetValue(small.get(), kCFNumberSInt64Type, &asLong));
    EXPECT_EQ(asLong, -7);
    SInt32 narrowed = 0;
    EXPECT_FALSE(CFNumberGetValue(large.get(), kCFNumberSInt32Type, &narrowed));
    SInt32 truncated = 0;
    // False means that the value was not carried over exactly, not that nothing was written: 2.5
    // still arrives as 2.
    EXPECT_FALSE(CFNumberGetValue(real.get(), kCFNumberSInt32Type, &truncated));
    EXPECT_EQ(truncated, 2);
    double asDouble = 0;
    EXPECT_TRUE(CFNumberGetValue(small.get(), kCFNumberFloat64Type, &asDouble));
    EXPECT_EQ(asDouble, -7.0);
    // An unknown type code makes no number, since the size of the value to read would not be
    // known.
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &i32), nullptr);
}

TEST(CFNumber, EqualityIsNumericAcrossTypes)
{
    SInt16 s = 3;
    SInt64 l = 3;
    double d = 3.0;
    double d2 = 3.5;
    CFHolder<CFNumberRef> a(CFNumberCreate(nullptr, kCFNumberSInt16Type, &s));
    CFHolder<CFNumberRef> b(CFNumberCreate(nullptr, kCFNumberSInt64Type, &l));
    CFHolder<CFNumberRef> c(CFNumberCreate(nullptr, kCFNumberFloat64Type, &d));
    CFHolder<CFNumberRef> e(CFNumberCreate(nullptr, kCFNumberFloat64Type, &d2));
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_TRUE(CFEqual(a.get(), c.get()));
    // Equal objects must have equal hashes, whatever type they were made from, or a dictionary
    // with 3 as a key would not find it by 3.0.
    EXPECT_EQ(CFHash(a.get()), CFHash(c.get()));
    EXPECT_FALSE(CFEqual(c.get(), e.get()));
    EXPECT_EQ(CFNumberCompare(c.get(), e.get(), nullptr), kCFCompareLessThan);

    // 2^53 + 1 has no double; the integer still differs from the nearest double.
    SInt64 odd = ((SInt64)1 << 53) + 1;
    double near = static_cast<double>((SInt64)1 << 53);
    CFHolder<CFNumberRef> exact(CFNumberCreate(nullptr, kCFNumberSInt64Type, &odd));
    CFHolder<CFNumberRef> rounded(CFNumberCreate(nullptr, kCFNumberFloat64Type, &near));
    EXPECT_FALSE(CFEqual(exact.get(), rounded.get()));
}

TEST(CFBoolean, ConstantsSurviveReleaseAndHaveTheirType)
{
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
    // Two releases without a retain would destroy an ordinary object; the constants take no part
    // in counting.
    CFRelease(kCFBooleanTrue);
    CFRelease(kCFBooleanTrue);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
}

TEST(CFData, CopiesBytesAndChecksArguments)
{
    UInt8 bytes[] = {1, 2, 3, 0, 5};
    CFHolder<CFDataRef> data(CFDataCreate(nullptr, bytes, sizeof bytes));
    // Changes the source after the creation; the data still starts with 1, so it has a copy of its
    // own. The zero among the bytes is content and ends nothing.
    bytes[0] = 9;
    ASSERT_TRUE(data);
    EXPECT_EQ(CFGetTypeID(data.get()), CFDataGetTypeID());
    EXPECT_EQ(CFDataGetLength(data.get()), 5);
    EXPECT_EQ(CFDataGetBytePtr(data.get())[0], 1);
    EXPECT_EQ(CFDataGetBytePtr(data.get())[4], 5);
    // A null pointer is refused when bytes are promised, and so is a negative length. Null with
    // length 0 is valid and gives an empty object, not null.
    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 3), nullptr);
    EXPECT_EQ(CFDataCreate(nullptr, bytes, -1), nullptr);
    CFHolder<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(CFDataGetLength(empty.get()), 0);

    UInt8 out[2] = {};
    // Bytes 3 and 4, that is 0 and 5. The next range would end at 6 in data of 5 bytes; copying
    // the part that exists would put 5 into out[0], so the 0 there shows that nothing was copied.
    CFDataGetBytes(data.get(), CFRangeMake(3, 2), out);
    EXPECT_EQ(out[1], 5);
    CFDataGetBytes(data.get(), CFRangeMake(4, 2), out); // out of range: untouched
    EXPECT_EQ(out[0], 0);
}

TEST(CFTypes, TypeIDsAreDistinctAndNullIsNoType)
{
    std::vector<CFTypeID> ids = {CFStringGetTypeID(), CFArrayGetTypeID(), CFDictionaryGetTypeID(),
                                 CFNumberGetTypeID(), CFBooleanGetTypeID(), CFDataGetTypeID(),
                                 CFURLGetTypeID(),    CFBundleGetTypeID(), CFUUIDGetTypeID(),
                                 CFDateGetTypeID()};
    // Compares each pair once by starting j after i; two equal IDs would let CFGetTypeID mistake
    // one type for another.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
    // Null has the type ID 0, and the readers below take a null container as an empty one.
    EXPECT_EQ(CFGetTypeID(nullptr), 0u);
    EXPECT_EQ(CFArrayGetCount(nullptr), 0);
    EXPECT_EQ(CFDictionaryGetValue(nullptr, nullptr), nullptr);
}
