/*
 * Checks how descriptors own and validate their data. Creating or duplicating one copies the bytes
 * into a handle of its own, and disposing returns it to the null state. List data is parsed when a
 * descriptor is made from raw bytes and again when items are read, so damage done later inside the
 * handle is noticed as well.
 */
#include "tests/platform/events/AEDescTestSupport.h"

#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(AEDescriptors, CreateDuplicateDispose)
{
    OwnedDesc text, copy;
    ASSERT_EQ(AECreateDesc(typeChar, "hello", 5, &text), noErr);
    EXPECT_EQ(text.descriptorType, typeChar);
    EXPECT_EQ(AEGetDescDataSize(&text), 5);

    ASSERT_EQ(AEDuplicateDesc(&text, &copy), noErr);
    // Separate handles are what let the original change below without touching the copy.
    EXPECT_NE(copy.dataHandle, text.dataHandle);
    EXPECT_EQ(copy.Bytes(), "hello");

    // The copy is independent of the original.
    ASSERT_EQ(AEReplaceDescData(typeChar, "bye", 3, &text), noErr);
    EXPECT_EQ(text.Bytes(), "bye");
    EXPECT_EQ(copy.Bytes(), "hello");

    ASSERT_EQ(AEDisposeDesc(&copy), noErr);
    EXPECT_EQ(copy.descriptorType, typeNull);
    EXPECT_EQ(copy.dataHandle, nullptr);
    EXPECT_EQ(AEDisposeDesc(&copy), noErr); // disposing of a null descriptor is fine
}

TEST(AEDescriptors, GetDataCopiesAtMostTheBuffer)
{
    OwnedDesc desc;
    ASSERT_EQ(AECreateDesc(typeChar, "abcdef", 6, &desc), noErr);
    // The buffer is filled with x so that an overrun shows: three of the six bytes are copied and
    // the fourth place keeps its x.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(AEGetDescData(&desc, buffer, 3), noErr);
    EXPECT_EQ(std::string(buffer, 4), "abcx");
}

TEST(AEDescriptors, EmptyDataAndNull)
{
    OwnedDesc empty, null;
    ASSERT_EQ(AECreateDesc(typeChar, nullptr, 0, &empty), noErr);
    EXPECT_EQ(empty.descriptorType, typeChar);
    // Empty data still has a handle, which tells an empty text from a null descriptor.
    EXPECT_NE(empty.dataHandle, nullptr);
    EXPECT_EQ(AEGetDescDataSize(&empty), 0);

    ASSERT_EQ(AECreateDesc(typeNull, nullptr, 0, &null), noErr);
    EXPECT_EQ(null.dataHandle, nullptr);
    // A length without data and a negative length are both refused before anything is created.
    EXPECT_EQ(AECreateDesc(typeChar, nullptr, 4, &null), paramErr);
    EXPECT_EQ(AECreateDesc(typeChar, "x", -1, &null), paramErr);
}

TEST(AEDescriptors, ListDataMustBeWellFormed)
{
    OwnedDesc list, copy, bad;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "one", 3), noErr);
    // The raw form of a valid list, used below as it is, cut and damaged.
    std::string bytes = list.Bytes();

    // The bytes of a list make the same list again.
    ASSERT_EQ(AECreateDesc(typeAEList, bytes.data(), Size(bytes.size()), &copy), noErr);
    long count = 0;
    ASSERT_EQ(AECountItems(&copy, &count), noErr);
    EXPECT_EQ(count, 1);

    // Not as a record, and not cut short or with a damaged length.
    EXPECT_EQ(AECreateDesc(typeAERecord, bytes.data(), Size(bytes.size()), &bad), errAECorruptData);
    EXPECT_EQ(AECreateDesc(typeAEList, bytes.data(), Size(bytes.size() - 4), &bad), errAECorruptData);
    std::string damaged = bytes;
    // The list header takes 20 bytes and the length sits 12 bytes into the entry. On a
    // little-endian host the length 3 becomes 127, far past the end of the data.
    damaged[20 + 12] = char(0x7F); // the first entry's data length
    EXPECT_EQ(AECreateDesc(typeAEList, damaged.data(), Size(damaged.size()), &bad), errAECorruptData);
    EXPECT_EQ(AECreateDesc(typeAEList, "garbage", 7, &bad), errAECorruptData);
    // None of the refused calls left anything behind in the descriptor.
    EXPECT_EQ(bad.descriptorType, typeNull);
}

TEST(AEDescriptors, DamagedListIsRejectedOnEveryRead)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "one", 3), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "two", 3), noErr);
    // Damage the second entry's length inside the live handle.
    char* bytes = *reinterpret_cast<Handle>(list.dataHandle);
    UInt32 huge = 0x10000;
    // Offset 52 is the 20-byte list header, the first entry's 16-byte header, its text "one"
    // padded to 4 bytes, and 12 bytes into the second entry.
    std::memcpy(bytes + 20 + 16 + 4 + 12, &huge, 4);

    char buffer[8];
    Size actual = 0;
    // Reading stops at the wanted item, so the first one is still available although the entry
    // after it is damaged.
    EXPECT_EQ(AEGetNthPtr(&list, 1, typeChar, nullptr, nullptr, buffer, 8, &actual), noErr);
    EXPECT_EQ(AEGetNthPtr(&list, 2, typeChar, nullptr, nullptr, buffer, 8, &actual), errAECorruptData);
    OwnedDesc item;
    EXPECT_EQ(AEGetNthDesc(&list, 2, typeWildCard, nullptr, &item), errAECorruptData);
}
