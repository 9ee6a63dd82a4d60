// The item records the host receives: keywords, descriptor types and bytes.
#include "framework/system/CAEDesc.h"
#include "framework/core/CString.h"
#include "plugin/ContextualMenuItems.h"
#include "tests/plugin/MenuTestSupport.h"

#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The false asks for a plain descriptor list rather than a record, so items are reached by
// position and not by keyword.
CAEDesc NewList()
{
    CAEDesc list;
    EXPECT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    return list;
}

// Copies out the item at a position counted from 1. The wildcard type takes the record as it was
// stored, with no coercion that could hide a wrong descriptor type from the tests.
CAEDesc Item(AEDesc const& list, long index)
{
    CAEDesc record;
    AEKeyword keyword;
    EXPECT_EQ(AEGetNthDesc(&list, index, typeWildCard, &keyword, &record), noErr);
    return record;
}

// The keywords of a record in their order, as four-character text.
std::vector<std::string> Keywords(AEDesc const& record)
{
    std::vector<std::string> keys;
    long count = 0;
    EXPECT_EQ(AECountItems(&record, &count), noErr);
    for (long i = 1; i <= count; ++i) {
        CAEDesc item;
        AEKeyword keyword = 0;
        EXPECT_EQ(AEGetNthDesc(&record, i, typeWildCard, &keyword, &item), noErr);
        // The first character sits in the highest byte, so shifts of 24, 16, 8 and 0 give the text
        // in reading order whatever the machine's byte order: 0x706E616D becomes "pnam".
        std::string key;
        for (int shift = 24; shift >= 0; shift -= 8)
            key.push_back(char((keyword >> shift) & 0xFF));
        keys.push_back(key);
    }
    return keys;
}

// Asks for the stored type and size first, then fetches with that same type, so the bytes come
// back unconverted. A type other than the expected one is recorded as a failure, but the bytes are
// still returned for the caller's comparison.
std::string Param(AEDesc const& record, AEKeyword keyword, DescType expectedType)
{
    DescType type = 0;
    Size size = 0;
    EXPECT_EQ(AESizeOfParam(&record, keyword, &type, &size), noErr);
    EXPECT_EQ(type, expectedType);
    // An empty title has size 0; &bytes[0] is then the string's terminator, a valid address to
    // which nothing is written.
    std::string bytes(size_t(size), '\0');
    EXPECT_EQ(AEGetParamPtr(&record, keyword, type, nullptr, &bytes[0], size, nullptr), noErr);
    return bytes;
}

// The value's bytes in the machine's own order, for comparing with what Param returns.
std::string Long(SInt32 value) { return std::string(reinterpret_cast<char const*>(&value), 4); }

// UTF-16 units in the machine's order with no byte order mark or terminator: u"Öffnen" is 6 units,
// so 12 bytes are expected.
std::string Units(std::u16string const& text)
{
    return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}

using Keys = std::vector<std::string>;

// The length is in bytes and not characters: "Öffnen" has 6 characters but passes 7.
CString U8(char const* text) { return CString(reinterpret_cast<unsigned char const*>(text), long(std::strlen(text))); }

TEST(ContextualMenuItems, CommandRecords)
{
    CAEDesc list = NewList();
    // The leading \004 is a Pascal string's length byte. This form of title is expected as
    // typeChar without that byte, while the CString and CFString forms below are expected as
    // typeUnicodeText.
    ASSERT_EQ(AddCommandToAEDescList((unsigned char const*)"\004Open", 100, list), noErr);
    ASSERT_EQ(AddCommandToAEDescList(U8("Öffnen"), -5, list), noErr);
    CFStringRef cf = CFStringCreateWithCString(nullptr, "Plain", kCFStringEncodingUTF8);
    ASSERT_EQ(AddCommandToAEDescList(cf, 7, list), noErr);
    CFRelease(cf);

    long count = 0;
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    ASSERT_EQ(count, 3);

    CAEDesc pascal = Item(list, 1);
    EXPECT_EQ(pascal.descriptorType, typeAERecord);
    EXPECT_EQ(Keywords(pascal), (Keys{"pnam", "cmcd"}));
    EXPECT_EQ(Param(pascal, keyAEName, typeChar), "Open");
    EXPECT_EQ(Param(pascal, keyContextualMenuCommandID, typeSInt32), Long(100));

    CAEDesc unicode = Item(list, 2);
    EXPECT_EQ(Keywords(unicode), (Keys{"pnam", "cmcd"}));
    EXPECT_EQ(Param(unicode, keyAEName, typeUnicodeText), Units(u"Öffnen"));
    EXPECT_EQ(Param(unicode, keyContextualMenuCommandID, typeSInt32), Long(-5));

    EXPECT_EQ(Param(Item(list, 3), keyAEName, typeUnicodeText), Units(u"Plain"));
}

TEST(ContextualMenuItems, TitlesOutsideMacRomanAndEmptyTitles)
{
    CAEDesc list = NewList();
    ASSERT_EQ(AddCommandToAEDescList(U8("Проект 日本"), 1, list), noErr);
    ASSERT_EQ(AddCommandToAEDescList(U8(""), 2, list), noErr);
    // A length byte of 0 is the empty Pascal title. As with the empty CString, the name must still
    // be present with no bytes, because Param expects AESizeOfParam to find it.
    ASSERT_EQ(AddCommandToAEDescList((unsigned char const*)"\000", 3, list), noErr);
    EXPECT_EQ(Param(Item(list, 1), keyAEName, typeUnicodeText), Units(u"Проект 日本"));
    EXPECT_EQ(Param(Item(list, 2), keyAEName, typeUnicodeText), "");
    EXPECT_EQ(Param(Item(list, 3), keyAEName, typeChar), "");
}

TEST(ContextualMenuItems, DividerIsDashWithIDZeroAndNothingElse)
{
    CAEDesc list = NewList();
    ASSERT_EQ(AddDividerToAEDescList(list), noErr);
    CAEDesc divider = Item(list, 1);
    EXPECT_EQ(Keywords(divider), (Keys{"pnam", "cmcd"}));
    EXPECT_EQ(Param(divider, keyAEName, typeChar), "-");
    EXPECT_EQ(Param(divider, keyContextualMenuCommandID, typeSInt32), Long(0));
}

TEST(ContextualMenuItems, SubmenuHoldsTheListAsItWasAtTheCall)
{
    CAEDesc submenu = NewList();
    ASSERT_EQ(AddCommandToAEDescList(U8("first"), 1, submenu), noErr);
    CAEDesc list = NewList();
    ASSERT_EQ(AddSubMenuToAEDescList(U8("Sub"), submenu, list), noErr);
    // Passing the same submenu a second time checks that the first call left it usable.
    ASSERT_EQ(AddSubMenuToAEDescList((unsigned char const*)"\003Old", submenu, list), noErr);
    // Added after both calls: if a record shared the submenu's storage instead of holding its own
    // copy, "later [2]" would show up in the menus read back below.
    ASSERT_EQ(AddCommandToAEDescList(U8("later"), 2, submenu), noErr);

    CAEDesc record = Item(list, 1);
    EXPECT_EQ(Keywords(record), (Keys{"pnam", "cmsb"}));
    EXPECT_EQ(Param(record, keyAEName, typeUnicodeText), Units(u"Sub"));
    CAEDesc held;
    ASSERT_EQ(AEGetParamDesc(&record, keyContextualMenuSubmenu, typeWildCard, &held), noErr);
    EXPECT_EQ(held.descriptorType, typeAEList);
    EXPECT_EQ(DescribeMenu(held), "first [1]\n");

    CAEDesc pascal = Item(list, 2);
    EXPECT_EQ(Keywords(pascal), (Keys{"pnam", "cmsb"}));
    EXPECT_EQ(Param(pascal, keyAEName, typeChar), "Old");
    EXPECT_EQ(DescribeMenu(list), "Sub >\n  first [1]\nOld >\n  first [1]\n");
}

TEST(ContextualMenuItems, SubmenuWithCommand)
{
    CAEDesc submenu = NewList();
    ASSERT_EQ(AddDividerToAEDescList(submenu), noErr);
    CAEDesc list = NewList();
    CFStringRef title = CFStringCreateWithCString(nullptr, "Both", kCFStringEncodingUTF8);
    ASSERT_EQ(AddSubMenuWithCommandToAEDescList(title, 42, submenu, list), noErr);
    CAEDesc record = Item(list, 1);
    EXPECT_EQ(Keywords(record), (Keys{"pnam", "cmsb", "cmcd", "cmat"}));
    EXPECT_EQ(Param(record, keyContextualMenuCommandID, typeSInt32), Long(42));
    EXPECT_EQ(Param(record, keyContextualMenuAttributes, typeSInt32), Long(4));

    // A target that is no list: the append's own code; a submenu that cannot be put into the
    // record: the code of that step, and the list unchanged.
    CAEDesc number;
    number.PutData(long(1));
    EXPECT_EQ(AddSubMenuWithCommandToAEDescList(title, 1, submenu, number), errAEWrongDataType);
    // A list descriptor whose handle points at a zero on the stack, not at anything the Apple
    // Event Manager made, so that putting the submenu into the record fails before the list is
    // touched.
    long dead = 0;
    AEDesc const deadSubmenu{typeAEList, reinterpret_cast<AEDataStorage>(&dead)};
    EXPECT_EQ(AddSubMenuWithCommandToAEDescList(title, 1, deadSubmenu, list), errAENotAEDesc);
    long count = 0;
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    EXPECT_EQ(count, 1);
    CFRelease(title);
}

TEST(ContextualMenuItems, FailedAppendLeavesTheTargetUnchanged)
{
    CAEDesc number;
    number.PutData(long(1));
    // Any error code will do here; what matters is that the number keeps its type and value
    // afterwards.
    EXPECT_NE(AddCommandToAEDescList(U8("x"), 1, number), noErr);
    EXPECT_NE(AddDividerToAEDescList(number), noErr);
    EXPECT_EQ(number.descriptorType, typeSInt32);
    long value = 0;
    number.GetData(value);
    EXPECT_EQ(value, 1);
}

TEST(ContextualMenuItems, ItemsKeepTheirOrder)
{
    CAEDesc list = NewList();
    ASSERT_EQ(AddCommandToAEDescList(U8("one"), 1, list), noErr);
    ASSERT_EQ(AddDividerToAEDescList(list), noErr);
    ASSERT_EQ(AddCommandToAEDescList(U8("three"), 3, list), noErr);
    EXPECT_EQ(DescribeMenu(list), "one [1]\n-\nthree [3]\n");
}

} // namespace
