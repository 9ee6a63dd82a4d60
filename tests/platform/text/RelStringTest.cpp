// Roman-script collation of Pascal strings as the plug-in sorts folder names with it.
#include <carbon/TextUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string P(std::string const& text) { return std::string(1, char(text.size())) + text; }

int Rel(std::string const& a, std::string const& b, bool caseSensitive = false, bool diacSensitive = true)
{
    std::string pa = P(a), pb = P(b);
    return RelString(reinterpret_cast<unsigned char const*>(pa.data()),
                     reinterpret_cast<unsigned char const*>(pb.data()), caseSensitive, diacSensitive);
}

struct Case {
    char const* a;
    char const* b;
    int expected; // case off, diacritics on
};

// Mac OS Roman bytes: 0x8E e acute, 0x87 a acute, 0x8A a diaeresis, 0xA7 sharp s.
Case const kCases[] = {
    {"Alpha", "beta", -1},
    {"beta", "gamma", -1},
    {"Alpha", "alpha", 0},
    {"ALPHA", "alpha", 0},
    {"e", "\x8E", -1},
    {"\x8E", "f", -1},
    {"caf\x8E", "cafe", 1},
    {"Caf\x8E", "caf\x8E", 0},
    {"a", "\x87", -1},
    {"\x8A", "b", -1},
    {"a1", "a2", -1},
    {"a10", "a9", -1}, // digits compare as characters, not numbers
    {"", "a", -1},
    {"ab", "abc", -1},
    {"\xA7", "ss", 1}, // sharp s is not a mere case variant of ss
    {"a\x01" "b", "ab", -1}, // an ignorable character still keeps names apart
    {"x y", "x_y", -1}, // space sorts before punctuation
};

TEST(RelString, CaseInsensitiveDiacriticSensitive)
{
    for (Case const& c : kCases) {
        EXPECT_EQ(Rel(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Rel(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(RelString, OtherSensitivities)
{
    EXPECT_NE(Rel("Alpha", "alpha", true, true), 0);
    EXPECT_EQ(Rel("Alpha", "Alpha", true, true), 0);
    EXPECT_EQ(Rel("cafe", "caf\x8E", false, false), 0);
    EXPECT_EQ(Rel("Cafe", "caf\x8E", false, false), 0);
    EXPECT_NE(Rel("Cafe", "cafe", true, false), 0);
    EXPECT_EQ(Rel("Alpha", "beta", true, true), -1);
}

TEST(RelString, NullIsTheEmptyString)
{
    unsigned char const empty[1] = {0};
    EXPECT_EQ(RelString(nullptr, empty, false, true), 0);
    std::string a = P("a");
    EXPECT_EQ(RelString(nullptr, reinterpret_cast<unsigned char const*>(a.data()), false, true), -1);
}

// A sort with RelString must see a consistent order: the same answer for repeated and mirrored
// comparisons, also after the key cache has been emptied by many names.
TEST(RelString, StaysConsistentAcrossManyNames)
{
    std::vector<std::string> names;
    for (int i = 0; i < 70000; ++i)
        names.push_back(P("n" + std::to_string(i * 7919 % 70001)));
    names.push_back(P("Zeta"));
    names.push_back(P("zeta"));
    names.push_back(P("\x8E" "clair"));
    auto less = [](std::string const& a, std::string const& b) {
        return RelString(reinterpret_cast<unsigned char const*>(a.data()),
                         reinterpret_cast<unsigned char const*>(b.data()), false, true) < 0;
    };
    std::sort(names.begin(), names.end(), less);
    for (size_t i = 1; i < names.size(); ++i)
        ASSERT_FALSE(less(names[i], names[i - 1])) << i;
    EXPECT_EQ(Rel("Zeta", "zeta"), 0);
    EXPECT_EQ(Rel("\x8E" "clair", "eclair"), 1);
}

} // namespace
