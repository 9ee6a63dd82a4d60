// Text as cmhost writes it: what passes through, and how every other character is escaped for a
// terminal and in JSON.
#include "OutputText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Replacements(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "\xEF\xBF\xBD";
    return out;
}

} // namespace

TEST(OutputText, TerminalAndJSONForms)
{
    struct Case {
        char const* what;
        std::string bytes;
        std::string terminal;
        std::string json;
    } const cases[] = {
        {"empty", "", "", "\"\""},
        {"printable ASCII", "Folder 1 ~", "Folder 1 ~", "\"Folder 1 ~\""},
        {"quote and backslash", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"C0 controls and delete", std::string("\0\x01\n\x1F\x7F", 5), "\\x00\\x01\\x0A\\x1F\\x7F",
         "\"\\u0000\\u0001\\u000a\\u001f\\u007f\""},
        {"C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F", "\\x80\\x9B\\x9F", "\"\\u0080\\u009b\\u009f\""},
        {"letters past ASCII", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"layout controls", "a\xE2\x80\xAE" "b\xE2\x80\xA8\xD8\x9C\xE2\x81\xA9", "a\\u202Eb\\u2028\\u061C\\u2069",
         "\"a\xE2\x80\xAE" "b\xE2\x80\xA8\xD8\x9C\xE2\x81\xA9\""},
        {"bytes that are no UTF-8", "x\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82",
         "x\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xE2\\x82",
         "\"x" + Replacements(12) + "\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TerminalText(c.bytes), c.terminal);
        EXPECT_EQ(JSONString(c.bytes), c.json);
        std::string appended = "keep ";
        AppendTerminalText(c.bytes, appended);
        EXPECT_EQ(appended, "keep " + c.terminal);
    }
}
