/*
 * Turns item lists back into text that a test can compare as one string, and builds lists of
 * aliases from paths. DescribeMenu walks a list, gets each title through TitleOf and calls itself
 * one level deeper for a submenu. A failing call is recorded in the running test without stopping
 * it, except where absence is an answer: a record without a title, command ID or submenu.
 */
#include "tests/plugin/MenuTestSupport.h"

#include "plugin/ContextualMenuItems.h"

#include <carbon/CFString.h>
#include <carbon/Files.h>

#include <gtest/gtest.h>

std::string TitleOf(AEDesc const& record, DescType* type)
{
    DescType stored = 0;
    Size size = 0;
    if (AESizeOfParam(&record, keyAEName, &stored, &size) != noErr)
        return "<no title>";
    if (type)
        *type = stored;
    std::string bytes(size_t(size), '\0');
    EXPECT_EQ(AEGetParamPtr(&record, keyAEName, stored, nullptr, &bytes[0], size, nullptr), noErr);
    // Unicode text takes two bytes a unit, so 12 bytes make 6 units; a title of any other type is
    // read as MacRoman.
    CFStringRef s = stored == typeUnicodeText
                        ? CFStringCreateWithCharacters(nullptr, reinterpret_cast<UniChar const*>(bytes.data()),
                                                       CFIndex(size / 2))
                        : CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()), size,
                                                  kCFStringEncodingMacRoman, false);
    CFIndex needed = 0;
    // The first pass has no buffer and only measures the UTF-8 length; the second fills a string
    // of that size.
    CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &needed);
    std::string utf8(size_t(needed), '\0');
    CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(&utf8[0]), needed, nullptr);
    CFRelease(s);
    return utf8;
}

std::string DescribeMenu(AEDesc const& list, int depth)
{
    std::string out;
    long count = 0;
    EXPECT_EQ(AECountItems(&list, &count), noErr);
    for (long i = 1; i <= count; ++i) {
        CAEDesc record;
        AEKeyword keyword;
        EXPECT_EQ(AEGetNthDesc(&list, i, typeWildCard, &keyword, &record), noErr);
        std::string line(size_t(depth) * 2, ' ');
        std::string title = TitleOf(record);
        CAEDesc submenu;
        SInt32 id = 0;
        bool hasID = AEGetParamPtr(&record, keyContextualMenuCommandID, typeSInt32, nullptr, &id, 4, nullptr) == noErr;
        // The submenu is looked for first, so a record with both a submenu and a command prints as
        // "TITLE >" without its ID. A dash counts as a divider only if an ID of 0 is stored; with
        // no ID it prints as "- [0]".
        if (AEGetParamDesc(&record, keyContextualMenuSubmenu, typeWildCard, &submenu) == noErr) {
            out += line + title + " >\n" + DescribeMenu(submenu, depth + 1);
        } else if (title == "-" && hasID && id == 0) {
            out += line + "-\n";
        } else {
            out += line + title + " [" + std::to_string(id) + "]\n";
        }
    }
    return out;
}

CAEDesc SelectionOf(std::vector<std::string> const& paths)
{
    CAEDesc list;
    EXPECT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (std::string const& path : paths) {
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr) << path;
        CAEDesc alias;
        alias.PutData(ref);
        // Index 0 appends, which keeps the aliases in the order of the paths.
        EXPECT_EQ(AEPutDesc(&list, 0, &alias), noErr);
    }
    return list;
}
