/*
 * Checks lists and records of descriptors down to the byte, then two calls that append a whole
 * record at once. Count and NthText read a list back through the public calls, while Bytes()
 * compares whole blocks. A list is a 20-byte header and then one entry for each item: 16 bytes,
 * followed by the data padded to a multiple of four. FillList makes lists of known size; the tests
 * of the direct calls fill two alike, extend one directly and the other step by step, and require
 * equal bytes.
 */
#include "tests/platform/events/AEDescTestSupport.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr AEKeyword kCommandKey = 0x636D6364; // kCommandKey
constexpr AEKeyword kSubmenuKey = 0x636D7362; // kSubmenuKey

// Starts at -1 so that a failed call can't be taken for an empty list.
long Count(AEDesc const& list)
{
    long count = -1;
    EXPECT_EQ(AECountItems(&list, &count), noErr);
    return count;
}

// Reads the item as text, coercing it if needed. The item must fit in 64 bytes, because actual is
// its full size even when less was copied.
std::string NthText(AEDesc const& list, long index)
{
    char buffer[64];
    Size actual = 0;
    EXPECT_EQ(AEGetNthPtr(&list, index, typeChar, nullptr, nullptr, buffer, sizeof buffer, &actual), noErr);
    return std::string(buffer, size_t(actual));
}

} // namespace

TEST(AELists, AppendReplaceDeleteInOrder)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    EXPECT_EQ(list.descriptorType, typeAEList);
    EXPECT_EQ(Count(list), 0);
    // Index 0 appends, while an index from 1 to the count replaces that item.
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "a", 1), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "bb", 2), noErr);
    ASSERT_EQ(AEPutPtr(&list, 3, typeChar, "ccc", 3), noErr); // count + 1 appends too
    ASSERT_EQ(Count(list), 3);
    EXPECT_EQ(NthText(list, 1), "a");
    EXPECT_EQ(NthText(list, 3), "ccc");

    // The new text is longer than the two bytes it replaces, so the entry after it has to move;
    // item 3 is read again to show that it survived.
    ASSERT_EQ(AEPutPtr(&list, 2, typeChar, "longer text", 11), noErr);
    EXPECT_EQ(NthText(list, 2), "longer text");
    EXPECT_EQ(NthText(list, 3), "ccc");

    // Deleting closes the gap, so the former item 2 is now item 1.
    ASSERT_EQ(AEDeleteItem(&list, 1), noErr);
    ASSERT_EQ(Count(list), 2);
    EXPECT_EQ(NthText(list, 1), "longer text");
}

TEST(AELists, BadIndexes)
{
    OwnedDesc list, item;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "a", 1), noErr);
    // With one item, only index 1 can be read or deleted. 0 means append to AEPutPtr but is no
    // item here, and 2 is one past the end.
    for (long index : {0L, 2L, -1L}) {
        EXPECT_EQ(AEGetNthDesc(&list, index, typeWildCard, nullptr, &item), errAEIllegalIndex) << index;
        EXPECT_EQ(AESizeOfNthItem(&list, index, nullptr, nullptr), errAEIllegalIndex) << index;
        EXPECT_EQ(AEDeleteItem(&list, index), errAEIllegalIndex) << index;
    }
    // The highest index that can be put is count + 1, here 2, so 3 would leave a gap.
    EXPECT_EQ(AEPutPtr(&list, 3, typeChar, "x", 1), errAEIllegalIndex);
    EXPECT_EQ(AEPutPtr(&list, -1, typeChar, "x", 1), errAEIllegalIndex);
    EXPECT_EQ(Count(list), 1);
}

TEST(AELists, NthWithCoercionAndSizes)
{
    OwnedDesc list, item;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    SInt32 n = 1234;
    ASSERT_EQ(AEPutPtr(&list, 0, typeSInt32, &n, sizeof n), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeUnicodeText, u"\u4E2D", 2), noErr);

    DescType type = 0;
    Size size = 0;
    ASSERT_EQ(AESizeOfNthItem(&list, 1, &type, &size), noErr);
    EXPECT_EQ(type, typeSInt32);
    EXPECT_EQ(size, 4);

    char buffer[2];
    Size actual = 0;
    // The number is turned into the text "1234" first and then cut to the buffer, which is no
    // error: a caller has to compare actual with its buffer size.
    ASSERT_EQ(AEGetNthPtr(&list, 1, typeChar, nullptr, &type, buffer, sizeof buffer, &actual), noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(actual, 4); // the full size, although only two bytes fit
    EXPECT_EQ(std::string(buffer, 2), "12");

    // The character U+4E2D can't be expressed as typeChar, and the failed read leaves item null.
    EXPECT_EQ(AEGetNthDesc(&list, 2, typeChar, nullptr, &item), errAECoercionFail);
    EXPECT_EQ(item.descriptorType, typeNull);
}

TEST(AELists, NestedListsAreCopies)
{
    OwnedDesc top, sub, back;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &top), noErr);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &sub), noErr);
    ASSERT_EQ(AEPutPtr(&sub, 0, typeChar, "inner", 5), noErr);
    ASSERT_EQ(AEPutDesc(&top, 0, &sub), noErr);
    ASSERT_EQ(AEPutPtr(&sub, 0, typeChar, "later", 5), noErr); // not in the copy
    ASSERT_EQ(AEPutDesc(&top, 0, &top), noErr);                 // a list into itself

    ASSERT_EQ(Count(top), 2);
    ASSERT_EQ(AEGetNthDesc(&top, 1, typeWildCard, nullptr, &back), noErr);
    EXPECT_EQ(back.descriptorType, typeAEList);
    EXPECT_EQ(Count(back), 1);
    EXPECT_EQ(NthText(back, 1), "inner");
    EXPECT_EQ(AEDisposeDesc(&back), noErr);
    // Item 2 is the list as it stood when it was put in, with one item, though top now has two.
    ASSERT_EQ(AEGetNthDesc(&top, 2, typeAEList, nullptr, &back), noErr);
    EXPECT_EQ(Count(back), 1);
}

TEST(AELists, ManyAppendsKeepEveryItem)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (SInt32 i = 0; i < 3000; ++i)
        ASSERT_EQ(AEPutPtr(&list, 0, typeSInt32, &i, sizeof i), noErr);
    ASSERT_EQ(Count(list), 3000);
    SInt32 value = 0;
    // Values start at 0 and indexes at 1, so item 2999 holds 2998.
    ASSERT_EQ(AEGetNthPtr(&list, 2999, typeSInt32, nullptr, nullptr, &value, sizeof value, nullptr), noErr);
    EXPECT_EQ(value, 2998);
    // A copy carries only the used bytes: exactly header plus 3000 entries of 16 + 4 bytes.
    OwnedDesc copy;
    ASSERT_EQ(AEDuplicateDesc(&list, &copy), noErr);
    EXPECT_EQ(AEGetDescDataSize(&copy), 20 + 3000 * 20);
}

// The bytes of a list as they are laid out: the header, then each entry with its data padded
// with zeros to a 4-byte boundary, whatever the handle held before.
TEST(AELists, EntriesArePaddedWithZeros)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    // No byte here is zero, so a byte of data left in the padding would differ from what is
    // expected.
    std::string const data = "\xff\xfe\xfd\xfc\xfb\xfa";
    for (size_t length = 0; length <= 5; ++length)
        ASSERT_EQ(AEPutPtr(&list, 0, typeChar, data.data(), Size(length)), noErr);
    std::string expected;
    auto word = [&](uint32_t v) { expected.append(reinterpret_cast<char const*>(&v), 4); };
    // The header takes 20 bytes, the six entries 16 each, and the padded data 0, 4, 4, 4, 4 and 8:
    // 140 in all.
    size_t used = 20;
    for (size_t length = 0; length <= 5; ++length)
        used += 16 + ((length + 3) & ~size_t(3));
    // Five words make up the header; the fourth is the number of items and the last the bytes
    // used. They are compared in the machine's own byte order.
    word(0x41454C31);
    word(1);
    word(0);
    word(6);
    word(uint32_t(used));
    // Each entry starts with four words, the second being the type and the fourth the length
    // without padding. A length of 5 gets three zeros after its data, while 4 and 0 get none.
    for (size_t length = 0; length <= 5; ++length) {
        word(0);
        word(typeChar);
        word(0);
        word(uint32_t(length));
        expected += data.substr(0, length);
        expected.append(((length + 3) & ~size_t(3)) - length, '\0');
    }
    ASSERT_EQ(AEGetDescDataSize(&list), Size(used));
    // Filled with '?' so that a byte left uncopied shows up.
    std::string bytes(used, '?');
    ASSERT_EQ(AEGetDescData(&list, bytes.data(), Size(used)), noErr);
    EXPECT_EQ(bytes, expected);
}

// Putting a list into itself while it must grow: the copy is of the list as it was.
TEST(AELists, ListPutIntoItselfAsItGrows)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "leaf", 4), noErr);
    for (int depth = 1; depth <= 8; ++depth) {
        Size before = AEGetDescDataSize(&list);
        ASSERT_EQ(AEPutDesc(&list, 0, &list), noErr) << depth;
        // A list's size is a multiple of four, so it goes in without padding behind its 16 entry
        // bytes: 40 becomes 96, then 208.
        ASSERT_EQ(AEGetDescDataSize(&list), 2 * before + 16) << depth;
        ASSERT_EQ(Count(list), 1 + depth);
        OwnedDesc copy;
        // The newest item holds the list as it was one step earlier, with depth items and the
        // earlier size.
        ASSERT_EQ(AEGetNthDesc(&list, 1 + depth, typeAEList, nullptr, &copy), noErr);
        ASSERT_EQ(Count(copy), depth);
        EXPECT_EQ(AEGetDescDataSize(&copy), before);
        EXPECT_EQ(NthText(copy, 1), "leaf");
    }
}

TEST(AELists, WrongKindsOfDescriptor)
{
    OwnedDesc text, record, item;
    ASSERT_EQ(AECreateDesc(typeChar, "x", 1, &text), noErr);
    long count;
    EXPECT_EQ(AECountItems(&text, &count), errAEWrongDataType);
    EXPECT_EQ(AEPutPtr(&text, 0, typeChar, "y", 1), errAEWrongDataType);
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    EXPECT_EQ(AEPutPtr(&record, 0, typeChar, "y", 1), errAEWrongDataType);
    // The storage points at a local variable, not at a block from the Memory Manager, so it must
    // be refused. A plain AEDesc is used because OwnedDesc would try to dispose of it.
    AEDesc dead{typeAEList, reinterpret_cast<AEDataStorage>(&count)};
    EXPECT_EQ(AECountItems(&dead, &count), errAENotAEDesc);
}

TEST(AERecords, ParamsByKeyword)
{
    OwnedDesc record, list, value;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    EXPECT_EQ(record.descriptorType, typeAERecord);
    SInt32 id = 100;
    ASSERT_EQ(AEPutParamPtr(&record, keyAEName, typeChar, "Docs", 4), noErr);
    ASSERT_EQ(AEPutParamPtr(&record, kCommandKey, typeSInt32, &id, sizeof id), noErr);
    ASSERT_EQ(AEPutParamPtr(&record, keyAEName, typeChar, "Src", 3), noErr); // replaces
    EXPECT_EQ(Count(record), 2);

    DescType type = 0;
    Size size = 0;
    ASSERT_EQ(AESizeOfParam(&record, keyAEName, &type, &size), noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(AEGetParamDesc(&record, keyAEName, typeUnicodeText, &value), noErr);
    EXPECT_EQ(value.Bytes(), U16Bytes(u"Src"));

    // Items of a record come in order with their keywords.
    AEKeyword keyword = 0;
    SInt32 got = 0;
    // The name was replaced in its own place, so the command is still second.
    ASSERT_EQ(AEGetNthPtr(&record, 2, typeSInt32, &keyword, nullptr, &got, sizeof got, nullptr), noErr);
    EXPECT_EQ(keyword, kCommandKey);
    EXPECT_EQ(got, 100);

    // A submenu: the list goes in as a copy of the list.
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutParamDesc(&record, kSubmenuKey, &list), noErr);
    ASSERT_EQ(AESizeOfParam(&record, kSubmenuKey, &type, nullptr), noErr);
    EXPECT_EQ(type, typeAEList);

    ASSERT_EQ(AEDeleteParam(&record, keyAEName), noErr);
    EXPECT_EQ(AEGetParamPtr(&record, keyAEName, typeChar, nullptr, nullptr, 0, nullptr), errAEDescNotFound);
    EXPECT_EQ(AEDeleteParam(&record, keyAEName), errAEDescNotFound);
    EXPECT_EQ(AEPutParamPtr(&list, keyAEName, typeChar, "x", 1), errAEWrongDataType);
}

namespace {

// A list of the given number of 40-byte texts: 20 + n * 56 bytes.
void FillList(AEDesc& list, int items)
{
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    char text[40];
    for (int i = 0; i < items; ++i) {
        // 39 digits and the terminating zero fill the 40 bytes exactly, so the stored text
        // includes that zero and needs no padding.
        std::snprintf(text, sizeof text, "%039d", i);
        ASSERT_EQ(AEPutPtr(&list, 0, typeChar, text, 40), noErr);
    }
}

} // namespace

// A record written straight into a list has the bytes of one made, filled, put and disposed of
// call by call, whatever the parameters; the same errors come back, and the list is unchanged
// after one.
TEST(AELists, RecordOfParamsIsWhatSeparateCallsMake)
{
    SInt32 const id = 101;
    std::u16string const title = u"Фото 2023";
    struct Case {
        char const* what;
        std::vector<PlatformAEParam> params;
    };
    // For a keyword given twice, the later value wins but keeps the earlier one's place: "second!"
    // comes first, then the command.
    std::vector<Case> const cases = {
        {"a menu item", {{keyAEName, typeUnicodeText, title.data(), Size(title.size() * 2)},
                         {kCommandKey, typeSInt32, &id, sizeof id}}},
        {"no parameter", {}},
        {"sizes that need padding", {{keyAEName, typeChar, "abcde", 5}, {kCommandKey, typeChar, "", 0},
                                     {kSubmenuKey, typeChar, "xyz", 3}}},
        {"a keyword twice", {{keyAEName, typeChar, "first", 5}, {kCommandKey, typeSInt32, &id, sizeof id},
                             {keyAEName, typeChar, "second!", 7}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedDesc direct, separate, record;
        FillList(direct, 2);
        FillList(separate, 2);
        ASSERT_EQ(PlatformAEPutRecordOfParams(&direct, c.params.data(), c.params.size()), noErr);
        ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
        for (PlatformAEParam const& param : c.params)
            ASSERT_EQ(AEPutParamPtr(&record, param.keyword, param.type, param.data, param.size), noErr);
        ASSERT_EQ(AEPutDesc(&separate, 0, &record), noErr);
        EXPECT_TRUE(direct.Bytes() == separate.Bytes());
    }

    // Data taken from the list itself, as it grows: what the list held before.
    OwnedDesc list, copy, item;
    FillList(list, 4);
    ASSERT_EQ(AEDuplicateDesc(&list, &copy), noErr);
    for (int i = 0; i < 40; ++i) {
        // Read from the handle again on each pass, because the block may move as the list grows.
        // 20 skips the header and 16 the first entry's own words.
        char const* inside = *reinterpret_cast<Handle>(list.dataHandle) + 20 + 16; // the first item's text
        PlatformAEParam const fromItself[] = {{keyAEName, typeChar, inside, 40}};
        ASSERT_EQ(PlatformAEPutRecordOfParams(&list, fromItself, 1), noErr);
    }
    ASSERT_EQ(AEGetNthDesc(&list, 44, typeAERecord, nullptr, &item), noErr);
    char text[40];
    ASSERT_EQ(AEGetParamPtr(&item, keyAEName, typeChar, nullptr, text, sizeof text, nullptr), noErr);
    EXPECT_EQ(std::string(text, 40), std::string(39, '0') + '\0'); // FillList's first text

    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    PlatformAEParam const bad[] = {{keyAEName, typeChar, "x", -1}};
    // Taken before the failing calls, so the comparison at the end shows that neither of the two
    // aimed at copy left part of a record in it.
    std::string const before = copy.Bytes();
    EXPECT_EQ(PlatformAEPutRecordOfParams(&copy, bad, 1), paramErr);
    EXPECT_EQ(PlatformAEPutRecordOfParams(&copy, nullptr, 1), paramErr);
    PlatformAEParam const good[] = {{keyAEName, typeChar, "x", 1}};
    EXPECT_EQ(PlatformAEPutRecordOfParams(&record, good, 1), errAEWrongDataType);
    EXPECT_TRUE(copy.Bytes() == before);
}

// A record ending with a descriptor, written straight into a list, is what making the record,
// putting its parameters and the descriptor, putting it and disposing of both give; the
// descriptor ends up null, its block taken only when large and put into a much smaller list.
TEST(AELists, RecordAndDescIsWhatSeparateCallsMake)
{
    struct Case {
        char const* what;
        int listItems;
        int descItems;
        AEKeyword nameKey; // kSubmenuKey: the descriptor's keyword given twice
        bool commandAfter;  // a command ID follows the name among the parameters
        bool lockDesc;
        // Whether direct ends up with the very block that desc had, instead of a copy of its
        // bytes.
        bool takes;
    };
    // Given twice, the descriptor's keyword keeps the place of the parameter: the descriptor
    // ends the record only when that parameter was the last.
    Case const cases[] = {
        {"small", 2, 3, keyAEName, true, false, false},
        {"large into an empty list", 0, 3000, keyAEName, true, false, true},
        {"large into a list not much smaller", 500, 3000, keyAEName, false, false, false},
        {"large and locked", 0, 3000, keyAEName, false, true, false},
        {"a keyword twice, the descriptor last", 0, 3000, kSubmenuKey, false, false, true},
        {"a keyword twice, the descriptor first", 0, 3000, kSubmenuKey, true, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedDesc direct, separate, desc, twin, record;
        FillList(direct, c.listItems);
        FillList(separate, c.listItems);
        FillList(desc, c.descItems);
        // The call below disposes of desc, so the record made step by step needs its own copy of
        // the same bytes.
        ASSERT_EQ(AEDuplicateDesc(&desc, &twin), noErr);
        // A locked block must stay where it is, so its bytes are copied instead.
        if (c.lockDesc)
            HLock(reinterpret_cast<Handle>(desc.dataHandle));
        // Saved now because the call sets desc.dataHandle to null; only the address is compared
        // afterwards.
        char* const descBlock = *reinterpret_cast<Handle>(desc.dataHandle);
        SInt32 const id = 7;
        PlatformAEParam const params[] = {{c.nameKey, typeChar, "Docs", 4}, {kCommandKey, typeSInt32, &id, 4}};
        ItemCount const count = c.commandAfter ? 2 : 1;
        ASSERT_EQ(PlatformAEPutRecordAndDisposeDesc(&direct, params, count, kSubmenuKey, &desc), noErr);
        EXPECT_EQ(desc.dataHandle, nullptr);
        EXPECT_EQ(*reinterpret_cast<Handle>(direct.dataHandle) == descBlock, c.takes);
        ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
        for (ItemCount i = 0; i < count; ++i)
            ASSERT_EQ(AEPutParamPtr(&record, params[i].keyword, params[i].type, params[i].data, params[i].size), noErr);
        ASSERT_EQ(AEPutParamDesc(&record, kSubmenuKey, &twin), noErr);
        ASSERT_EQ(AEPutDesc(&separate, 0, &record), noErr);
        EXPECT_TRUE(direct.Bytes() == separate.Bytes());
    }

    // Failures leave the descriptor to its owner.
    OwnedDesc record, desc;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    FillList(desc, 3);
    std::string const before = desc.Bytes();
    PlatformAEParam const name[] = {{keyAEName, typeChar, "Docs", 4}};
    EXPECT_EQ(PlatformAEPutRecordAndDisposeDesc(&record, name, 1, kSubmenuKey, &desc), errAEWrongDataType);
    // Here desc serves as the target list, so the last comparison covers both failures: it still
    // belongs to its owner after the first and is unchanged as a list after the second.
    EXPECT_EQ(PlatformAEPutRecordAndDisposeDesc(&desc, name, 1, kSubmenuKey, nullptr), paramErr);
    EXPECT_TRUE(desc.Bytes() == before);
}
