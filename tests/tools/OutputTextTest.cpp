// Text as cmhost writes it: what passes through, and how every other character is escaped for a
// terminal and in JSON.
#include "tools/cmhost/OutputText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Reads the terminal form back: "\\" a backslash, "\xNN" a byte, "\uNNNN" a character.
std::string Unescaped(std::string const& text)
{
    std::string out;
    // Each branch moves i to the last character of its escape, and the loop's own step then passes
    // it: "\xNN" is four characters, so i grows by 3 and then by 1.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (text.compare(i, 2, "\\\\") == 0) {
            out += '\\';
            i += 1;
        } else if (text.compare(i, 2, "\\x") == 0) {
            out += char(std::stoul(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (text.compare(i, 2, "\\u") == 0) {
            unsigned long const c = std::stoul(text.substr(i + 2, 4), nullptr, 16);
            // Encodes the character as UTF-8 again. Below 0x800 two bytes are enough: 061C gives
            // D8 and 9C.
            if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
            } else {
                // Three bytes hold the rest of what four hexadecimal digits can name: 202E gives
                // E2, 80 and AE, the last one from the line shared by both lengths.
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
            }
            out += char(0x80 | (c & 0x3F));
            i += 5;
        } else {
            // The failure does not end the test; the backslash is dropped and reading goes on with
            // the next character.
            ADD_FAILURE() << "a lone backslash in " << text;
        }
    }
    return out;
}

// The bytes EF BF BD are U+FFFD, the replacement character, which the JSON form holds once for
// each byte that is not part of valid UTF-8.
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
        {"quote and backslash", "a\"b\\c", "a\"b\\\\c", "\"a\\\"b\\\\c\""},
        {"a name that reads like an escape", "bad\\xFFname\\u202E", "bad\\\\xFFname\\\\u202E",
         "\"bad\\\\xFFname\\\\u202E\""},
        {"C0 controls and delete", std::string("\0\x01\n\x1F\x7F", 5), "\\x00\\x01\\x0A\\x1F\\x7F",
         "\"\\u0000\\u0001\\u000a\\u001f\\u007f\""},
        {"C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F", "\"\\u0080\\u009b\\u009f\""},
        {"letters past ASCII", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"layout controls", "a\xE2\x80\xAE" "b\xE2\x80\xA8\xD8\x9C\xE2\x81\xA9", "a\\u202Eb\\u2028\\u061C\\u2069",
         "\"a\xE2\x80\xAE" "b\xE2\x80\xA8\xD8\x9C\xE2\x81\xA9\""},
        // The isolates an alert sets a folder name apart with, should one reach a title.
        {"bidi isolates", "\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8\xD7\xA9\xE2\x81\xA9",
         "\\u2066x\\u2067y\\u2068\xD7\xA9\\u2069", "\"\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8\xD7\xA9\xE2\x81\xA9\""},
        {"bytes that are no UTF-8", "x\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82",
         "x\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xE2\\x82",
         "\"x" + Replacements(12) + "\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TerminalText(c.bytes), c.terminal);
        EXPECT_EQ(Unescaped(TerminalText(c.bytes)), c.bytes);
        EXPECT_EQ(JSONString(c.bytes), c.json);
        std::string appended = "keep ";
        AppendTerminalText(c.bytes, appended);
        EXPECT_EQ(appended, "keep " + c.terminal);
    }
}

// Plain text is taken a run at a time, eight bytes at once: a byte that needs a look is found
// in every place of such a run, every byte value in every place of a long plain name.
TEST(OutputText, EveryByteIsSeenWhereverItStands)
{
    for (int byte = 0; byte < 256; ++byte) {
        std::string const alone(1, char(byte));
        std::string const terminalAlone = TerminalText(alone), jsonAlone = JSONString(alone);
        for (size_t at = 0; at <= 17; ++at) {
            std::string const before(at, 'a'), after(23 - at, 'z');
            std::string const bytes = before + alone + after;
            ASSERT_EQ(TerminalText(bytes), before + terminalAlone + after) << byte << " at " << at;
            ASSERT_EQ(JSONString(bytes), "\"" + before + jsonAlone.substr(1, jsonAlone.size() - 2) + after + "\"")
                << byte << " at " << at;
        }
    }
}

// The room each form asks for holds what is written for the characters that grow most: every
// single byte, the two-byte controls and the layout controls, each repeated.
TEST(OutputText, RoomHoldsTheLongestForms)
{
    std::vector<std::string> characters{"\xC2\x80", "\xC2\x9F", "\xD8\x9C", "\xE2\x80\xAE", "\xE2\x81\xA9"};
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte)
        characters.push_back(std::string(1, char(byte)));
    for (std::string const& character : characters) {
        std::string bytes;
        // Eight copies multiply a shortfall per character that a fixed allowance, such as the two
        // quotes of JSON, might hide for one. The byte 01 takes 8 * 4 = 32 characters for the
        // terminal and 8 * 6 + 2 = 50 in JSON.
        for (int k = 0; k < 8; ++k)
            bytes += character;
        // With one byte more than the room, a form that is one too long still lands inside the
        // buffer and fails the length check below.
        std::string terminal(TerminalTextRoom(bytes.size()) + 1, '\0');
        std::string json(JSONStringRoom(bytes.size()) + 1, '\0');
        // The writers return the end of what they wrote, so the difference is the length.
        size_t const terminalLength = size_t(WriteTerminalText(bytes, terminal.data()) - terminal.data());
        size_t const jsonLength = size_t(WriteJSONString(bytes, json.data()) - json.data());
        EXPECT_LE(terminalLength, TerminalTextRoom(bytes.size())) << testing::PrintToString(bytes);
        EXPECT_LE(jsonLength, JSONStringRoom(bytes.size())) << testing::PrintToString(bytes);
        EXPECT_EQ(terminal.substr(0, terminalLength), TerminalText(bytes));
        EXPECT_EQ(json.substr(0, jsonLength), JSONString(bytes));
    }
}

// Numbers read as std::to_string writes them at every change in the count of digits, both
// signs, and the ends of the range.
TEST(OutputText, DecimalNumbers)
{
    std::vector<int32_t> values{0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::min() + 1};
    for (int64_t power = 1; power <= 1000000000; power *= 10) {
        for (int64_t value : {power - 1, power, power + 1})
            for (int64_t sign : {1, -1})
                values.push_back(int32_t(sign * value));
    }
    for (int32_t value : values) {
        char out[kDecimalRoom];
        char* const end = WriteDecimal(value, out);
        EXPECT_EQ(std::string(out, end), std::to_string(value));
    }
}
