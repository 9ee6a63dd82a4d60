// The plug-in variant of the parser: the same messages, prefixed with the product name, on
// the debugger output.
#include "tests/framework_plugin/DebugLog.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/framework/resources/ParserCases.h"
#include "framework/system/UGlobals.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XResourceParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace parser_cases;

namespace {

// Turns the exception a parse may end with into its code, 0 for none, so that a test can go on to
// look at what was stored.
long ParseCode(XResourceData& data, std::string const& bytes)
{
    return CodeOf([&] { Parse(data, bytes); });
}

// Built from the product name at run time, so the expected lines and the lengths computed below
// follow a change of name.
std::string Prefix()
{
    return Bytes(UGlobals::GetProductName()) + ": ";
}

} // namespace

TEST(XResourceParserPlugin, WorkedExampleWritesNothing)
{
    DebugLog log;
    XResourceData data;
    Parse(data, ReadFixture("worked-example.xml"));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Bytes(data.GetMenu(CString("file")).title), "File");
    EXPECT_EQ(Bytes(data.GetWindow(CString("about")).controls.at(0).data), "<b>raw</b> content");
}

TEST(XResourceParserPlugin, FixtureTable)
{
    DebugLog log;
    for (Case const& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        // Without this, the lines of the case before would still be in the log.
        log.Clear();
        XResourceData data;
        Parse(data, ReadFixture(c.fixture));
        std::vector<std::string> expected;
        for (std::string const& line : c.log)
            expected.push_back(Prefix() + line);
        EXPECT_EQ(log.Lines(), expected);
        if (c.check)
            c.check(data);
    }
}

TEST(XResourceParserPlugin, ALineTooLongForTheDebuggerEndsTheParse)
{
    DebugLog log;
    // Fills the line to exactly 255 characters. The fixed text has 26, so a prefix of 10, for
    // example, would leave 219 for the token.
    std::string const fits(255 - (Prefix() + "invalid token = '', line 1").size(), 'x');
    XResourceData data;
    EXPECT_EQ(ParseCode(data, "<resources>" + fits + "<x></resources>"), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].size(), 255u);

    log.Clear();
    // One x more makes 256 characters. The message is then not cut but refused with an exception:
    // nothing is written, the string stored earlier stays, and the one behind the token is not
    // reached.
    std::string const bytes = "<resources><strings><string name=\"kept\">Kept</string></strings>" + fits +
                              "x<x><strings><string name=\"lost\">Lost</string></strings></resources>";
    EXPECT_EQ(ParseCode(data, bytes), -50);
    EXPECT_TRUE(log.Lines().empty());
    ExpectString(data, "kept", "Kept");
    ExpectUndefined(data, "lost");
}

TEST(XResourceParserPlugin, AMessageForAVeryLongTokenStaysInItsArea)
{
    DebugLog log;
    XResourceData data;
    // The program variant logs a cut line for the same token and goes on. Here even the cut
    // message is too long for the debugger output, so the parse ends with the code seen above.
    EXPECT_EQ(ParseCode(data, "<resources>" + std::string(10 << 20, 'x') + "<x>"), -50);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(XResourceParserPlugin, AFileOfManyMistakesWritesAFewLines)
{
    DebugLog log;
    for (long count : {20L, 21L, 100000L}) {
        SCOPED_TRACE(count);
        log.Clear();
        ManyBadTokens const file = ManyBadTokensFile(count);
        XResourceData data;
        Parse(data, file.bytes);
        std::vector<std::string> expected;
        // The limit on messages gives the same lines as in the program variant, with the prefix
        // added to each.
        for (std::string const& line : file.log)
            expected.push_back(Prefix() + line);
        EXPECT_EQ(log.Lines(), expected);
        ExpectString(data, "after", "After");
    }
}
