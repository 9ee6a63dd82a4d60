/*
 * Checks how an XObject reads values out of its raw attribute text, which WithAttributes sets
 * directly, without a parser. The cases pair a text with the expected answer and include missing,
 * empty and malformed values, where the caller's default or a fixed result applies.
 */
#include "framework/resources/XObject.h"

#include <gtest/gtest.h>

namespace {

XObject WithAttributes(char const* text)
{
    XObject object;
    object.attributes = CString(text);
    return object;
}

} // namespace

TEST(XObject, IsValidPlatform)
{
    // A missing or empty platform is valid, and the quotes are optional. Otherwise the value must
    // equal mac exactly, so capitals or a trailing blank make it invalid.
    struct Case {
        char const* attributes;
        unsigned char valid;
    } const cases[] = {
        {"", 1},
        {"name=\"open\"", 1},
        {"platform=\"\"", 1},
        {"platform=\"mac\"", 1},
        {"platform=mac", 1},
        {"platform=\"MAC\"", 0},
        {"platform=\"win\"", 0},
        {"platform=\"mac \"", 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(WithAttributes(c.attributes).IsValidPlatform(), c.valid);
    }
}

TEST(XObject, GetBooleanAttribute)
{
    // Only the exact words true and false decide; for anything else the default is returned. The
    // rows for these two words use the opposite default, so the result must come from the
    // attribute.
    struct Case {
        char const* attributes;
        unsigned char defaultValue;
        unsigned char result;
    } const cases[] = {
        {"center=\"true\"", 0, 1},  {"center=\"false\"", 1, 0}, {"center=\"yes\"", 1, 1},
        {"center=\"TRUE\"", 0, 0},  {"center=\"False\"", 1, 1}, {"", 1, 1},
        {"", 0, 0},                 {"center=\"\"", 1, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(WithAttributes(c.attributes).GetBooleanAttribute(CString("center"), c.defaultValue), c.result);
    }
}

TEST(XObject, GetIntAttributeTakesTheFirstOccurrenceOfTheName)
{
    // The search also matches inside a longer name: width is found at the end of title-width, so
    // 40 is returned and not 300.
    EXPECT_EQ(WithAttributes("title-width=\"40\" width=\"300\"").GetIntAttribute(CString("width"), 7), 40);
    EXPECT_EQ(WithAttributes("width=\"300\"").GetIntAttribute(CString("width"), 7), 300);
    EXPECT_EQ(WithAttributes("height=\"300\"").GetIntAttribute(CString("width"), 7), 7);
    EXPECT_EQ(WithAttributes("width=\"\"").GetIntAttribute(CString("width"), 7), 7);
    // An empty value gives the default 7, but a value that is present and not a number gives 0.
    EXPECT_EQ(WithAttributes("width=\"3x\"").GetIntAttribute(CString("width"), 7), 0);
}

TEST(XObject, GetStringAttributeFallsBackOnEmptyValues)
{
    EXPECT_TRUE(WithAttributes("kind=\"dialog\"").GetStringAttribute(CString("kind"), CString("x")) == "dialog");
    EXPECT_TRUE(WithAttributes("kind=\"\"").GetStringAttribute(CString("kind"), CString("x")) == "x");
    EXPECT_TRUE(WithAttributes("").GetStringAttribute(CString("kind"), CString("x")) == "x");
}
