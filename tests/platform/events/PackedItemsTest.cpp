// Menus written with the platform's record writers are packed; every call sees them as the plain
// calls would have made them, and the host reads the same items from either.
#include "tests/platform/cmm/ItemTrace.h"
#include "tests/platform/events/AEDescTestSupport.h"

#include "events/PackedItems.h"

#include <carbon/ContextualMenuPlugins.h>
#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::events::packed::IsPacked;

// One menu item: a title in UTF-16 (or "TEXT" bytes when text is set), a command ID unless it
// is a submenu, and the submenu's items.
struct Node {
    std::u16string title;
    SInt32 id = 0;
    std::vector<Node> items;
    bool submenu = false;
    std::string text;
    bool isText = false;
};

Node Command(std::u16string title, SInt32 id)
{
    Node node;
    node.title = std::move(title);
    node.id = id;
    return node;
}

Node Divider()
{
    Node node;
    node.text = "-";
    node.isText = true;
    return node;
}

Node Submenu(std::u16string title, std::vector<Node> items)
{
    Node node;
    node.title = std::move(title);
    node.items = std::move(items);
    node.submenu = true;
    return node;
}

PlatformAEParam Name(Node const& node)
{
    if (node.isText)
        return {keyAEName, typeChar, node.text.data(), Size(node.text.size())};
    return {keyAEName, typeUnicodeText, node.title.data(), Size(node.title.size() * 2)};
}

// A record made and filled call by call, put into list and disposed of.
void PutPlain(AEDescList& list, Node const& node, AEDesc const* submenu)
{
    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    PlatformAEParam const name = Name(node);
    ASSERT_EQ(AEPutParamPtr(&record, name.keyword, name.type, name.data, name.size), noErr);
    if (submenu != nullptr)
        ASSERT_EQ(AEPutParamDesc(&record, keyContextualMenuSubmenu, submenu), noErr);
    else
        ASSERT_EQ(AEPutParamPtr(&record, keyContextualMenuCommandID, typeSInt32, &node.id, sizeof node.id), noErr);
    ASSERT_EQ(AEPutDesc(&list, 0, &record), noErr);
}

void BuildPlain(std::vector<Node> const& items, AEDescList& list)
{
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (Node const& node : items) {
        if (node.submenu) {
            OwnedDesc submenu;
            BuildPlain(node.items, submenu);
            PutPlain(list, node, &submenu);
        } else {
            PutPlain(list, node, nullptr);
        }
    }
}

// The same with the record writers, dividers put with AEPutDesc as a plug-in puts one record
// into many lists.
void BuildFast(std::vector<Node> const& items, AEDescList& list)
{
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (Node const& node : items) {
        PlatformAEParam const name = Name(node);
        if (node.submenu) {
            AEDesc submenu;
            BuildFast(node.items, submenu);
            ASSERT_EQ(PlatformAEPutRecordAndDisposeDesc(&list, &name, 1, keyContextualMenuSubmenu, &submenu), noErr);
            ASSERT_EQ(submenu.dataHandle, nullptr);
        } else if (node.isText) {
            OwnedDesc divider;
            ASSERT_EQ(AECreateList(nullptr, 0, true, &divider), noErr);
            ASSERT_EQ(AEPutParamPtr(&divider, name.keyword, name.type, name.data, name.size), noErr);
            ASSERT_EQ(AEPutParamPtr(&divider, keyContextualMenuCommandID, typeSInt32, &node.id, 4), noErr);
            ASSERT_EQ(AEPutDesc(&list, 0, &divider), noErr);
        } else {
            PlatformAEParam const params[] = {name, {keyContextualMenuCommandID, typeSInt32, &node.id, 4}};
            ASSERT_EQ(PlatformAEPutRecordOfParams(&list, params, 2), noErr);
        }
    }
}

// What the host reads of a list.
std::string Read(AEDescList const& list, OSStatus* result = nullptr)
{
    ItemTrace trace;
    OSStatus const err = trace.Read(list);
    if (result != nullptr)
        *result = err;
    return trace.lines;
}

std::string NthBytes(AEDescList const& list, long index)
{
    char buffer[64];
    Size actual = 0;
    EXPECT_EQ(AEGetNthPtr(&list, index, typeChar, nullptr, nullptr, buffer, sizeof buffer, &actual), noErr);
    return std::string(buffer, size_t(actual));
}

// A list descriptor whose handle holds these bytes as they are.
void HoldBytes(std::string const& bytes, AEDesc& list)
{
    Handle h = NewHandle(Size(bytes.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, bytes.data(), bytes.size());
    list.descriptorType = typeAEList;
    list.dataHandle = reinterpret_cast<AEDataStorage>(h);
}

std::vector<Node> SampleMenu()
{
    return {
        Submenu(u"Alpha", {Command(u"Open \u201CAlpha\u201D", 100), Divider(), Command(u"Docs", 101),
                           Submenu(u"Src", {Command(u"Open Src", 102), Divider(), Command(u"lib", 103)})}),
        Command(u"caf\u00E9 \u00FF", 104),                       // units below 0x100
        Command(u"\u0100 \u0424\u043E\u0442\u043E \u65E5\u672C", 105), // and above
        Command(u"\U0001F600 \xD800", 106),                      // a pair, and an unpaired surrogate
        Command(u"", 107),
        Submenu(u"empty", {}),
        Submenu(u"\u00E9t\u00E9", {Submenu(u"deeper", {Submenu(u"deepest", {Command(u"x", -1)})})}),
    };
}

} // namespace

TEST(PackedItems, WritersAgreeWithThePlainCallsInBytesAndInWhatTheHostReads)
{
    std::vector<Node> const menu = SampleMenu();
    OwnedDesc plain, fast;
    BuildPlain(menu, plain);
    BuildFast(menu, fast);
    ASSERT_TRUE(IsPacked(fast));
    EXPECT_FALSE(IsPacked(plain));
    std::string const read = Read(fast);
    ASSERT_TRUE(IsPacked(fast)); // read in place
    EXPECT_EQ(read, Read(plain));
    EXPECT_NE(read.find("1.2 \"caf\xC3\xA9 \xC3\xBF\" command 104"), std::string::npos) << read;

    // A copy is packed too; any other call sees the list layout, byte for byte, and changes it
    // as it would the plain one.
    OwnedDesc copy;
    ASSERT_EQ(AEDuplicateDesc(&fast, &copy), noErr);
    EXPECT_TRUE(IsPacked(fast));
    EXPECT_TRUE(IsPacked(copy));
    EXPECT_EQ(copy.Bytes(), plain.Bytes());
    EXPECT_EQ(fast.Bytes(), plain.Bytes());
    EXPECT_FALSE(IsPacked(fast));
    ASSERT_EQ(AEPutPtr(&fast, 0, typeChar, "tail", 4), noErr);
    ASSERT_EQ(AEPutPtr(&plain, 0, typeChar, "tail", 4), noErr);
    EXPECT_EQ(fast.Bytes(), plain.Bytes());
}

TEST(PackedItems, DividerRecordsPutIntoPackedLists)
{
    OwnedDesc divider, fast, plain;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &divider), noErr);
    SInt32 const zero = 0, id = 5;
    ASSERT_EQ(AEPutParamPtr(&divider, keyAEName, typeChar, "-", 1), noErr);
    ASSERT_EQ(AEPutParamPtr(&divider, keyContextualMenuCommandID, typeSInt32, &zero, 4), noErr);
    std::u16string const title = u"Open";
    PlatformAEParam const params[] = {{keyAEName, typeUnicodeText, title.data(), 8},
                                      {keyContextualMenuCommandID, typeSInt32, &id, 4}};
    ASSERT_EQ(AECreateList(nullptr, 0, false, &fast), noErr);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &plain), noErr);
    ASSERT_EQ(PlatformAEPutRecordOfParams(&fast, params, 2), noErr);
    ASSERT_EQ(PlatformAEPutRecordOfParams(&plain, params, 2), noErr);
    ASSERT_EQ(AEPutPtr(&plain, 0, typeChar, "x", 1), noErr); // plain from here on
    ASSERT_EQ(AEDeleteItem(&plain, 2), noErr);
    for (long index : {0L, 3L}) { // the end, or one past the last item
        ASSERT_EQ(AEPutDesc(&fast, index, &divider), noErr);
        ASSERT_EQ(AEPutDesc(&plain, index, &divider), noErr);
    }
    EXPECT_TRUE(IsPacked(fast));
    EXPECT_EQ(Read(fast), "1.1 \"Open\" command 5\n1.2 \"-\" command 0\n1.3 \"-\" command 0\n");
    EXPECT_EQ(fast.Bytes(), plain.Bytes());
}

// What cannot be packed is written in the list layout, the packed items before it unpacked: the
// bytes are those of the plain calls either way.
TEST(PackedItems, RecordsWithoutAPackedFormGoToTheListLayout)
{
    SInt32 const id = 9;
    SInt16 const shortID = 9;
    std::u16string const title = u"Docs";
    PlatformAEParam const name{keyAEName, typeUnicodeText, title.data(), 8};
    PlatformAEParam const command{keyContextualMenuCommandID, typeSInt32, &id, 4};
    struct Case {
        char const* what;
        std::vector<PlatformAEParam> params;
    } const cases[] = {
        {"another keyword", {name, {keyDirectObject, typeSInt32, &id, 4}}},
        {"a command ID of another type", {name, {keyContextualMenuCommandID, typeSInt16, &shortID, 2}}},
        {"a keyword twice", {name, command, {keyAEName, typeChar, "again", 5}}},
        {"an odd number of UTF-16 bytes", {{keyAEName, typeUnicodeText, title.data(), 3}}},
        {"five parameters", {name, command, name, command, name}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedDesc fast, plain;
        ASSERT_EQ(AECreateList(nullptr, 0, false, &fast), noErr);
        ASSERT_EQ(AECreateList(nullptr, 0, false, &plain), noErr);
        PlatformAEParam const first[] = {name, command};
        ASSERT_EQ(PlatformAEPutRecordOfParams(&fast, first, 2), noErr);
        ASSERT_EQ(PlatformAEPutRecordOfParams(&fast, c.params.data(), c.params.size()), noErr);
        EXPECT_FALSE(IsPacked(fast));
        for (std::vector<PlatformAEParam> const& params : {std::vector<PlatformAEParam>(first, first + 2), c.params}) {
            OwnedDesc one;
            ASSERT_EQ(AECreateList(nullptr, 0, true, &one), noErr);
            for (PlatformAEParam const& p : params)
                ASSERT_EQ(AEPutParamPtr(&one, p.keyword, p.type, p.data, p.size), noErr);
            ASSERT_EQ(AEPutDesc(&plain, 0, &one), noErr);
        }
        EXPECT_EQ(fast.Bytes(), plain.Bytes());
    }

    // A submenu in the list layout that holds items, and data inside the list itself.
    OwnedDesc fast, plain, laidOut, twin;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &laidOut), noErr);
    ASSERT_EQ(AEPutPtr(&laidOut, 0, typeChar, "item", 4), noErr);
    ASSERT_EQ(AEDuplicateDesc(&laidOut, &twin), noErr);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &fast), noErr);
    PlatformAEParam const first[] = {name, command};
    ASSERT_EQ(PlatformAEPutRecordOfParams(&fast, first, 2), noErr);
    ASSERT_EQ(PlatformAEPutRecordAndDisposeDesc(&fast, &name, 1, keyContextualMenuSubmenu, &laidOut), noErr);
    EXPECT_FALSE(IsPacked(fast));
    ASSERT_EQ(AECreateList(nullptr, 0, false, &plain), noErr);
    ASSERT_EQ(PlatformAEPutRecordOfParams(&plain, first, 2), noErr);
    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    ASSERT_EQ(AEPutParamPtr(&record, keyAEName, typeUnicodeText, title.data(), 8), noErr);
    ASSERT_EQ(AEPutParamDesc(&record, keyContextualMenuSubmenu, &twin), noErr);
    ASSERT_EQ(AEPutDesc(&plain, 0, &record), noErr);
    EXPECT_EQ(fast.Bytes(), plain.Bytes());

    // Data given from inside the packed bytes themselves, which unpacking rewrites and moves:
    // the bytes as they were given.
    OwnedDesc own, item;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &own), noErr);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(PlatformAEPutRecordOfParams(&own, first, 2), noErr);
    ASSERT_TRUE(IsPacked(own));
    char const* inside = *reinterpret_cast<Handle>(own.dataHandle) + 16;
    std::string const given(inside, 8);
    PlatformAEParam const fromItself[] = {{keyAEName, typeChar, inside, 8}};
    ASSERT_EQ(PlatformAEPutRecordOfParams(&own, fromItself, 1), noErr);
    EXPECT_FALSE(IsPacked(own));
    inside = *reinterpret_cast<Handle>(own.dataHandle) + 16;
    ASSERT_EQ(AEPutPtr(&own, 0, typeChar, inside, 8), noErr); // from the list layout: as ever
    ASSERT_EQ(AEGetNthDesc(&own, 51, typeAERecord, nullptr, &item), noErr);
    char text[8];
    ASSERT_EQ(AEGetParamPtr(&item, keyAEName, typeChar, nullptr, text, sizeof text, nullptr), noErr);
    EXPECT_EQ(std::string(text, 8), given);

    OwnedDesc other;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &other), noErr);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(PlatformAEPutRecordOfParams(&other, first, 2), noErr);
    inside = *reinterpret_cast<Handle>(other.dataHandle) + 16;
    std::string const givenToo(inside, 8);
    ASSERT_EQ(AEPutPtr(&other, 0, typeChar, inside, 8), noErr);
    EXPECT_EQ(NthBytes(other, 51), givenToo);
}

// A large packed submenu put into a small list gives it its block, as in the list layout.
TEST(PackedItems, LargeSubmenuGivesItsBlock)
{
    std::vector<Node> items;
    for (SInt32 i = 0; i < 8000; ++i)
        items.push_back(Command(u"folder " + std::u16string(1, char16_t(u'a' + i % 26)), i));
    std::vector<Node> const menu{Submenu(u"Top", items)};
    OwnedDesc plain, top, fast;
    BuildPlain(menu, plain);
    BuildFast(items, top);
    ASSERT_GE(AEGetDescDataSize(&plain), 8000 * 80);
    char* const block = *reinterpret_cast<Handle>(top.dataHandle);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &fast), noErr);
    std::u16string const title = u"Top";
    PlatformAEParam const name{keyAEName, typeUnicodeText, title.data(), 6};
    ASSERT_EQ(PlatformAEPutRecordAndDisposeDesc(&fast, &name, 1, keyContextualMenuSubmenu, &top), noErr);
    EXPECT_EQ(top.dataHandle, nullptr);
    EXPECT_EQ(*reinterpret_cast<Handle>(fast.dataHandle), block);
    EXPECT_EQ(Read(fast), Read(plain));
    EXPECT_EQ(fast.Bytes(), plain.Bytes());
}

// Packed bytes that do not hold up are damaged data to every call, never read past their end.
TEST(PackedItems, DamagedPackedBytes)
{
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<char const*>(&v), 4); };
    auto header = [&](uint32_t count, size_t used, uint32_t depth, uint32_t laidOut = 20) {
        return u32(0x41455031) + u32(count) + u32(uint32_t(used)) + u32(depth) + u32(laidOut);
    };
    std::string const command = std::string("\x02\x01\x02" "ab\x04", 6) + u32(7); // "ab", command 7
    struct Case {
        char const* what;
        std::string items;
        uint32_t count;
        uint32_t depth;
    } const cases[] = {
        {"an item too few", command, 2, 1},
        {"an item too many", command + command, 1, 1},
        {"five fields", std::string("\x05", 1) + command.substr(1), 1, 1},
        {"an unknown tag", std::string("\x01\x09", 2), 1, 1},
        {"a title past the end", std::string("\x01\x01\x7F" "ab", 5), 1, 1},
        {"a length of more than 32 bits", std::string("\x01\x01\xFF\xFF\xFF\xFF\x7F", 7), 1, 1},
        {"a keyword twice", std::string("\x02\x01\x00\x03\x00", 5), 1, 1},
        {"a submenu as deep as its list", std::string("\x01\x06", 2) + header(0, 20, 1), 1, 1},
        {"a submenu past the end", std::string("\x01\x06", 2) + header(0, 40, 1), 1, 2},
        {"a command cut short", std::string("\x01\x04\x01\x02", 4), 1, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedDesc list;
        HoldBytes(header(c.count, 20 + c.items.size(), c.depth) + c.items, list);
        ASSERT_TRUE(IsPacked(list));
        OSStatus result = noErr;
        std::string const read = Read(list, &result);
        EXPECT_EQ(result, noErr);
        EXPECT_NE(read.find("bad " + std::to_string(errAECorruptData)), std::string::npos) << read;
        long count = 0;
        EXPECT_EQ(AECountItems(&list, &count), errAECorruptData);
        EXPECT_EQ(AEGetDescDataSize(&list), 0);
    }

    // Items that read well under a header whose size in the list layout is not theirs: the host
    // reads them, nothing unpacks them.
    OwnedDesc list;
    HoldBytes(header(1, 20 + command.size(), 1, 100) + command, list); // 96 in truth
    EXPECT_EQ(Read(list), "1.1 \"ab\" command 7\n");
    long count = 0;
    EXPECT_EQ(AECountItems(&list, &count), errAECorruptData);
}
