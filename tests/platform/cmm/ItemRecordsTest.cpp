// Reading item lists back in place: every title form, numbers by coercion, nested submenus, and
// damaged or foreign items reported without stopping the rest of the menu.
#include "tests/platform/cmm/ItemTrace.h"
#include "tests/platform/events/AEDescTestSupport.h"

#include <carbon/ContextualMenuPlugins.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Trace = ItemTrace;

// One parameter of a record, as AEPutParamPtr takes it. The data goes in as data.size() raw bytes
// with no terminator added, so a value of the wrong length for its type can be made on purpose.
struct Param {
    AEKeyword key;
    DescType type;
    std::string data;
};

// Index 0 makes AEPutDesc append, so items are numbered in the order of the calls. The ASSERT
// macros need a void function and leave only this helper: after a failure the calling test still
// goes on, with a list that lacks the item.
void PutRecord(AEDescList& list, std::vector<Param> const& params)
{
    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    for (Param const& p : params)
        ASSERT_EQ(AEPutParamPtr(&record, p.key, p.type, p.data.data(), Size(p.data.size())), noErr);
    ASSERT_EQ(AEPutDesc(&list, 0, &record), noErr);
}

// Copies a list's flattened bytes out, so that a list can be put into a record as plain parameter
// data, the way a submenu is built below. EXPECT is used because a function that returns a value
// can't hold an ASSERT.
std::string Bytes(AEDesc const& desc)
{
    std::string bytes(size_t(AEGetDescDataSize(&desc)), '\0');
    EXPECT_EQ(AEGetDescData(&desc, &bytes[0], Size(bytes.size())), noErr);
    return bytes;
}

template <typename T> std::string Raw(T value)
{
    // The explicit length keeps zero bytes that a C string would end at: Raw<SInt32>(42) is four
    // bytes, three of them zero. The byte order is the machine's own.
    return std::string(reinterpret_cast<char const*>(&value), sizeof value);
}

std::string U32(uint32_t v)
{
    return Raw(v);
}

} // namespace

TEST(ItemRecords, TitlesInEveryFormAndNumbersByCoercion)
{
    struct Case {
        char const* what;
        std::vector<Param> params;
        std::string expected;
    } const cases[] = {
        {"Mac OS Roman", {{keyAEName, typeChar, "Caf\x8E"}}, "1.1 \"Café\"\n"},
        {"UTF-16 with an unpaired surrogate", {{keyAEName, typeUnicodeText, U16Bytes(u"a\xD800" u"b")}},
         "1.1 \"a\xEF\xBF\xBD" "b\"\n"},
        {"UTF-16 in one to four bytes of UTF-8", {{keyAEName, typeUnicodeText, U16Bytes(u"a\u00E9\u20AC\U0001F600")}},
         "1.1 \"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"\n"},
        {"UTF-16 with a lone trail surrogate at the end and an odd byte",
         {{keyAEName, typeUnicodeText, U16Bytes(u"ab\xDC00") + "z"}}, "1.1 \"ab\xEF\xBF\xBD\"\n"},
        {"UTF-16 pair the wrong way round", {{keyAEName, typeUnicodeText, U16Bytes(u"\xDE00\xD83D")}},
         "1.1 \"\xEF\xBF\xBD\xEF\xBF\xBD\"\n"},
        {"empty UTF-16", {{keyAEName, typeUnicodeText, ""}}, "1.1 \"\"\n"},
        {"UTF-8", {{keyAEName, typeUTF8Text, "\xC3\xA9t\xC3\xA9"}}, "1.1 \"été\"\n"},
        {"invalid UTF-8 is no title", {{keyAEName, typeUTF8Text, "\xFF"}}, "1.1 untitled\n"},
        {"a number coerced to text", {{keyAEName, typeSInt32, Raw<SInt32>(42)}}, "1.1 \"42\"\n"},
        {"command and attributes, one as a 16-bit number",
         {{keyAEName, typeChar, "x"},
          {keyContextualMenuCommandID, typeSInt16, Raw<SInt16>(-7)},
          {keyContextualMenuAttributes, typeSInt32, Raw<SInt32>(4)}},
         "1.1 \"x\" command -7 attributes 4\n"},
        {"a command that is no number", {{keyContextualMenuCommandID, typeSInt32, "ab"}}, "1.1 untitled\n"},
        {"a submenu that is no list", {{keyAEName, typeChar, "s"}, {keyContextualMenuSubmenu, typeChar, "no"}},
         "1.1 \"s\"\n"},
    };
    for (Case const& c : cases) {
        OwnedDesc list;
        ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
        PutRecord(list, c.params);
        Trace trace;
        // The reading succeeds in the faulty cases too. An unusable field is left out and the item
        // stays: "ab" has two bytes where typeSInt32 needs four, so neither a command nor a title
        // is shown.
        EXPECT_EQ(trace.Read(list), noErr) << c.what;
        EXPECT_EQ(trace.lines, c.expected) << c.what;
    }
}

TEST(ItemRecords, SubmenusNestInMenuOrderAndTheReaderChoosesTheDepth)
{
    // The menus are built from the inside out. Bytes copies a list as it is at that moment, so an
    // item put into inner after middle has taken its bytes would be missing from the menu.
    OwnedDesc inner;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &inner), noErr);
    PutRecord(inner, {{keyAEName, typeChar, "leaf"}, {keyContextualMenuCommandID, typeSInt32, Raw<SInt32>(3)}});
    OwnedDesc middle;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &middle), noErr);
    PutRecord(middle, {{keyAEName, typeChar, "inner"}, {keyContextualMenuSubmenu, typeAEList, Bytes(inner)}});
    PutRecord(middle, {{keyAEName, typeChar, "after"}});
    OwnedDesc top;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &top), noErr);
    PutRecord(top, {{keyAEName, typeChar, "middle"}, {keyContextualMenuSubmenu, typeAEList, Bytes(middle)}});
    PutRecord(top, {{keyAEName, typeChar, "last"}});

    Trace all;
    EXPECT_EQ(all.Read(top), noErr);
    // A parent's line comes before its submenu's lines, and its later siblings wait until the
    // submenu has ended: "after" follows "end 3" and "last" follows "end 2". The number after
    // "end" is the depth of the list just finished.
    EXPECT_EQ(all.lines, "1.1 \"middle\" >\n"
                         "2.1 \"inner\" >\n"
                         "3.1 \"leaf\" command 3\n"
                         "end 3\n"
                         "2.2 \"after\"\n"
                         "end 2\n"
                         "1.2 \"last\"\n");

    Trace shallow;
    // With a limit of 2 the item "middle" at depth 1 answers true and is opened, while "inner" at
    // depth 2 answers false. Its line still ends in " >", but neither the leaf nor an "end 3"
    // follows, since a submenu that isn't entered isn't ended either.
    shallow.maximumDepth = 2;
    EXPECT_EQ(shallow.Read(top), noErr);
    EXPECT_EQ(shallow.lines, "1.1 \"middle\" >\n"
                             "2.1 \"inner\" >\n"
                             "2.2 \"after\"\n"
                             "end 2\n"
                             "1.2 \"last\"\n");
}

TEST(ItemRecords, ForeignAndDamagedItemsAreReportedAndTheRestIsRead)
{
    std::string const header = U32(0x41454C31); // 'AEL1'
    // A list of two items whose second entry claims more bytes than the list holds.
    std::string entry = U32(0) + U32(typeChar) + U32(0) + U32(4) + "abcd";
    // The last word is the total size: 20 bytes for the five header words, and for each of the two
    // entries 20 bytes, made of four words and four bytes of data. That is 60, which matches what
    // is built here, so the fault lies in the second entry alone.
    std::string damaged = header + U32(1) + U32(0) + U32(2) + U32(20 + 2 * 20);
    damaged += entry;
    // Differs from the first entry only in its length word, 400 where four bytes follow. The first
    // entry thus stays readable and is refused for another reason, being text and not a record.
    damaged += U32(0) + U32(typeChar) + U32(0) + U32(400) + "abcd";

    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "text", 4), noErr);
    // The type says record but the 19 bytes don't have a record's layout, so the error is
    // errAECorruptData. The plain text before it has the wrong type instead and gives
    // errAEWrongDataType.
    ASSERT_EQ(AEPutPtr(&list, 0, typeAERecord, "not a record layout", 19), noErr);
    PutRecord(list, {{keyAEName, typeChar, "bad submenu"}, {keyContextualMenuSubmenu, typeAEList, "garbage"}});
    PutRecord(list, {{keyAEName, typeChar, "damaged submenu"}, {keyContextualMenuSubmenu, typeAEList, damaged}});
    PutRecord(list, {{keyAEName, typeChar, "fine"}});

    Trace trace;
    EXPECT_EQ(trace.Read(list), noErr);
    // A submenu whose bytes are no list is announced by its item, reported through BadList at
    // depth 2 and still closed by "end 2", so item and end stay paired. In the damaged submenu the
    // errors belong to single items, numbered 2.1 and 2.2.
    EXPECT_EQ(trace.lines, "1.1 bad " + std::to_string(errAEWrongDataType) + "\n" +
                               "1.2 bad " + std::to_string(errAECorruptData) + "\n" +
                               "1.3 \"bad submenu\" >\n" +
                               "list 2 bad " + std::to_string(errAECorruptData) + "\n" +
                               "end 2\n" +
                               "1.4 \"damaged submenu\" >\n" +
                               "2.1 bad " + std::to_string(errAEWrongDataType) + "\n" +
                               "2.2 bad " + std::to_string(errAECorruptData) + "\n" +
                               "end 2\n" +
                               "1.5 \"fine\"\n");
}

TEST(ItemRecords, AListThatCannotBeReadIsTheResult)
{
    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    AEDesc dead{typeAEList, nullptr};
    Trace trace;
    EXPECT_EQ(trace.Read(record), errAEWrongDataType);
    // A list descriptor without a data handle is told apart from a valid descriptor of the wrong
    // type, such as the record above.
    EXPECT_EQ(trace.Read(dead), errAENotAEDesc);
    // Neither failure reached a callback: an unreadable top list is told by the result alone,
    // whereas BadList reports an unreadable submenu.
    EXPECT_EQ(trace.lines, "");
    // The third callback, the one for a submenu's end, is missing. The same record gave
    // errAEWrongDataType above, so paramErr here shows that the reader is checked before the list.
    PlatformCMItemReader incomplete{&trace, Trace::Item, nullptr, Trace::BadItem, Trace::BadList};
    EXPECT_EQ(PlatformCMReadItems(&record, &incomplete), paramErr);
}

// The title buffer is shared by the items: a short title after a long one is only its own text.
TEST(ItemRecords, EachTitleIsOnlyItsOwnText)
{
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    // The longest title comes first, 23 bytes in UTF-8, so text or a length left over from it
    // would show in the shorter ones after it. These also switch between UTF-16 and UTF-8 input.
    PutRecord(list, {{keyAEName, typeUnicodeText, U16Bytes(u"a much longer title \u20AC")}});
    PutRecord(list, {{keyAEName, typeUnicodeText, U16Bytes(u"ab")}});
    PutRecord(list, {{keyAEName, typeUTF8Text, "c"}});
    PutRecord(list, {{keyAEName, typeUnicodeText, U16Bytes(u"\u00E9")}});
    Trace trace;
    EXPECT_EQ(trace.Read(list), noErr);
    EXPECT_EQ(trace.lines, "1.1 \"a much longer title \xE2\x82\xAC\"\n1.2 \"ab\"\n1.3 \"c\"\n1.4 \"\xC3\xA9\"\n");
}
