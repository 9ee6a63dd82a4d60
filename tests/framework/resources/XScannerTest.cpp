#include "tests/support/FrameworkChecks.h"
#include "framework/resources/XScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scanner over its own copy of the bytes, zero bytes included.
class Scanner : public XScanner {
public:
    explicit Scanner(std::string bytes) : mBytes(std::move(bytes))
    {
        SetData(reinterpret_cast<unsigned char const*>(mBytes.data()), static_cast<long>(mBytes.size()));
    }

    // What is left, up to the end or a zero byte.
    std::string Rest()
    {
        std::string rest;
        while (unsigned char c = GetNextChar())
            rest += static_cast<char>(c);
        return rest;
    }

private:
    std::string mBytes;
};

} // namespace

TEST(XScanner, LineCountingFollowsTheFirstLineEnd)
{
    struct Case {
        std::string input;
        long line;
    } const cases[] = {
        {"", 1},
        {"a\r\nb\r\nc", 3},   // CR LF: one line per pair
        {"a\rb\nc", 2},       // a lone CR first: LFs are never counted
        {"a\nb\rc\n", 3},     // LF first: CRs are never counted
        {"a\r", 2},           // a CR at the very end has no LF after it
        {"\r\n\r\n\n", 4},    // CR LF style counts every LF
        {"x\xC3\xA9\ny", 2},  // multi-byte characters are bytes like others
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        Scanner s(c.input);
        s.Rest();
        EXPECT_EQ(s.GetLine(), c.line);
        EXPECT_EQ(s.GetNextChar(), 0);
    }
}

TEST(XScanner, SetDataResetsTheLineButKeepsTheLineEndingStyle)
{
    std::string const first = "a\rb";
    std::string const second = "x\ny\nz\r";
    XScanner s;
    s.SetData(reinterpret_cast<unsigned char const*>(first.data()), static_cast<long>(first.size()));
    while (s.GetNextChar()) {
    }
    EXPECT_EQ(s.GetLine(), 2);
    s.SetData(reinterpret_cast<unsigned char const*>(second.data()), static_cast<long>(second.size()));
    EXPECT_EQ(s.GetLine(), 1);
    while (s.GetNextChar()) {
    }
    EXPECT_EQ(s.GetLine(), 2); // only the CR counts
}

TEST(XScanner, PeekNeverLooksOutsideTheRange)
{
    Scanner s("ab");
    EXPECT_EQ(s.PeekNextChar(0), 'a');
    EXPECT_EQ(s.PeekNextChar(1), 'b');
    EXPECT_EQ(s.PeekNextChar(2), 0);
    EXPECT_EQ(s.PeekNextChar(-1), 0);
    EXPECT_EQ(s.PeekNextChar(1L << 40), 0);
    XScanner empty;
    EXPECT_EQ(empty.PeekNextChar(0), 0);
    EXPECT_EQ(empty.GetNextChar(), 0);
    EXPECT_EQ(empty.GetNextToken().GetLength(), 0);
    EXPECT_EQ(empty.GetLine(), 1);
}

TEST(XScanner, GetTextDataFoldsWhiteSpace)
{
    struct Case {
        std::string input;
        std::string text;
        std::string rest;
    } const cases[] = {
        {"two   \twords", "two words", ""},
        {"word\r\n    word", "word\rword", ""},     // CR LF survives as one CR, indentation goes
        {"word\r    word", "word\rword", ""},
        {"two\nwords", "twowords", ""},             // a lone LF leaves nothing
        {"two \nwords", "two words", ""},
        {"a \r b", "a \rb", ""},                    // a space before the break survives
        {"a\r\n\r\nb", "a\r\rb", ""},
        {"  lead", " lead", ""},                    // callers skip leading space themselves
        {"trail  \r\n\t", "trail", ""},
        {"text</end>", "text", "</end>"},
        {"caf\xC3\xA9 \xE2\x80\xA6", "caf\xC3\xA9 \xE2\x80\xA6", ""},
        {std::string("ab\0cd", 5), "ab", ""},       // stops at the zero byte, leaves it
        {"", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        Scanner s(c.input);
        EXPECT_EQ(Bytes(s.GetTextData()), c.text);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(XScanner, GetTagDataIsEmptyWhenATagFollows)
{
    Scanner tag("  \r\n  </title>");
    EXPECT_EQ(tag.GetTagData().GetLength(), 0);
    EXPECT_EQ(tag.Rest(), "</title>");
    EXPECT_EQ(tag.GetLine(), 2);

    Scanner text("\n  Quit </item>");
    EXPECT_EQ(Bytes(text.GetTagData()), "Quit");
}

TEST(XScanner, CleanTextMakesDisplayText)
{
    struct Case {
        std::string input;
        std::string output;
    } const cases[] = {
        {"&#x00A9;", "\xC2\xA9"},
        {"&#x0041;x", "Ax"},
        {"&#x00a9;", std::string("\0", 1)},            // lower-case digits read as 0
        {"&#x00A9", "&#x00A9"},                        // no ";": not a reference
        {"&#x00", "&#x00"},                            // cut off at the end
        {"&#65;", "&#65;"},                            // decimal references are not known
        {"&lt;b&gt;", "<b>"},
        {"&LT;b", "&LT;b"},                            // entity names are case-sensitive
        {"&amp;&quot;&nbsp;&reg;&copy;&tm;", "&\" \xC2\xAE\xC2\xA9\xE2\x84\xA2"},
        {"&apos;", "&apos;"},
        {"&&amp;", "&&"},
        {"&", "&"},                                    // a lone "&" at the end
        {"&am", "&am"},
        {"\\U2122x", "\xE2\x84\xA2x"},
        {"\\u2122", "\\u2122"},
        {"a\\b", "a\\b"},
        {"\\", "\\"},                                  // a lone backslash at the end
        {"ab\\U12", "ab"},                             // a cut-off escape takes the rest
        {"ab\\U", "ab"},
        {"...", "\xE2\x80\xA6"},
        {"..", ".."},
        {"....", "\xE2\x80\xA6."},
        {"Open...", "Open\xE2\x80\xA6"},
        {"a_b__c_", "abc"},
        {" _ ", "  "},                                 // an underscore keeps two spaces apart
        {"&n_bsp;", "&nbsp;"},                         // underscores go after entities are read
        {std::string("a\0b", 3), "a"},                 // stops at a zero byte
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Bytes(XScanner::CleanText(Utf8(c.input))), c.output);
    }
}

TEST(XScanner, GetNextTokenReadsTagNamesAndTexts)
{
    struct Case {
        std::string input;
        std::vector<std::string> tokens; // each token followed by GetTagContents
    } const cases[] = {
        {"<title>", {"title"}},
        {"</title>", {"title"}},                        // end and start tags look the same
        {"< /title >", {"title"}},
        {"<!-- note --><b>", {"b"}},
        {"<!-- a --> <!-- b --> <c>", {"c"}},
        {"<!-- a > b --><c>", {"b -->"}},              // the comment ends at its first ">"
        {"<!--x--><d>", {"!--x--", "d"}},               // no white space: an ordinary name
        {"<!-- never closed", {}},
        {"<a/><b>", {"a", "b"}},
        {"   ", {}},
        {"< >", {}},                                    // an empty name ends the input
        {std::string("<a>\0<b>", 7), {"a"}},            // nothing after a zero byte outside a tag
        {std::string("<!-- a\0 --><tag>", 16), {}},     // a zero byte in a comment stops it too
        {std::string("<a><!--\0><b>", 13), {"a"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        Scanner s(c.input);
        std::vector<std::string> tokens;
        for (CString t = s.GetNextToken(); t.GetLength() > 0 && tokens.size() < 10; t = s.GetNextToken()) {
            tokens.push_back(Bytes(t));
            s.GetTagContents();
        }
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(XScanner, CommentsCountTheirLines)
{
    Scanner s("<!-- one\ntwo\nthree --><a>");
    EXPECT_EQ(Bytes(s.GetNextToken()), "a");
    EXPECT_EQ(s.GetLine(), 3);
}

TEST(XScanner, GetTagContentsReadsAttributeText)
{
    struct Case {
        std::string input; // just after a tag name
        std::string contents;
        std::string rest;
    } const cases[] = {
        {" name=\"a/b\">rest", "name=\"a/b\"", "rest"},   // a quoted "/" is text
        {" name=\"x\"/>rest", "name=\"x\"", "rest"},      // self-closing: no "/" in the result
        {" name=\"x\" / >rest", "name=\"x\" ", " >rest"}, // only a ">" right after the "/" goes
        {" a=\"open>rest", "a=\"open", "rest"},           // ">" ends the tag even inside quotes
        {std::string(" a\0b>", 5), "a", "b>"},           // a zero byte ends and is consumed
        {" a=\"b", "a=\"b", ""},                          // unterminated at the end
        {">", "", ""},
        {"", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        Scanner s(c.input);
        EXPECT_EQ(Bytes(s.GetTagContents()), c.contents);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(XScanner, StripNextTokenSkipsOneTag)
{
    Scanner s("<item name=\"x\" key=\"/\">Open");
    s.StripNextToken();
    EXPECT_EQ(s.Rest(), "Open");
}

TEST(XScanner, GetAttributeValueFindsTheFirstOccurrence)
{
    struct Case {
        std::string attributes;
        std::string name;
        std::string value;
    } const cases[] = {
        {"name=\"quit\" key=\"Q\"", "key", "Q"},
        {"width=300 height=20", "width", "300"},
        {"title=\"two words\"", "title", "two words"},
        {"name = \"spaced\"", "name", "spaced"},
        {"name\t=\tx", "name", "x"},
        {"name : \"x\"", "name", ""},                    // not followed by "="
        {"title=\"rename\" name=\"x\"", "name", ""},     // the first occurrence is inside a value
        {"title-width=\"5\" width=\"7\"", "width", "5"}, // and inside another name
        {"a=\"&amp;\"", "a", "&amp;"},                   // values are not cleaned
        {"a='x y'", "a", "'x"},                          // single quotes are ordinary
        {"a=x\ty b", "a", "x\ty"},                       // unquoted values end at a space only
        {"a=\"open", "a", "open"},
        {"a=", "a", ""},
        {"a", "a", ""},
        {"zzz", "name", ""},
        {"", "a", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.attributes + " / " + c.name);
        EXPECT_EQ(Bytes(XScanner::GetAttributeValue(Utf8(c.attributes), Utf8(c.name))), c.value);
    }
}

TEST(XScanner, GetUntilTagReturnsRawContent)
{
    struct Case {
        std::string input;
        std::string content;
        std::string rest;
    } const cases[] = {
        {"  <b>raw</b>  content\r\n end</data>rest", "<b>raw</b>  content\r\n end", "rest"},
        {"a<data>b</data>c</data>", "a<data>b", "c</data>"}, // nesting is not tracked
        {"x</dat>y</database>z</data>!", "x</dat>y</database>z", "!"},
        {"a</data >", "a", " >"},                             // only a ">" right after the name
        {"a</data", "a", ""},
        {"unterminated <b", "unterminated <b", ""},
        {std::string("a\0b</data>", 10), "a", ""},
        {"", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        Scanner s(c.input);
        EXPECT_EQ(Bytes(s.GetUntilTag(CString("data"))), c.content);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(XScanner, GetUntilTagCountsLines)
{
    Scanner s("a\nb\nc</data>");
    s.GetUntilTag(CString("data"));
    EXPECT_EQ(s.GetLine(), 3);
}

TEST(XScanner, ScannerOverAString)
{
    CString text("<a>word");
    XScanner s(text);
    EXPECT_EQ(Bytes(s.GetNextToken()), "a");
    s.GetTagContents();
    EXPECT_EQ(Bytes(s.GetNextToken()), "word");
}
