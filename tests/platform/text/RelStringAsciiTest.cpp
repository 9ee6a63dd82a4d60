#include <carbon/TextUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Pascal(std::string const& s)
{
    return std::string(1, static_cast<char>(s.size())) + s;
}

int Compare(std::string const& a, std::string const& b, bool diacSensitive)
{
    std::string pa = Pascal(a), pb = Pascal(b);
    return RelString(reinterpret_cast<unsigned char const*>(pa.data()), reinterpret_cast<unsigned char const*>(pb.data()),
                     false, diacSensitive);
}

} // namespace

// Printable ASCII names take a shorter road in the Finder's order (case off, diacritics on);
// it must agree with the general one. A trailing "\xA0" (a no-break space, outside ASCII)
// sends a pair down the general road without changing how the pair compares: the same
// character is appended to both.
TEST(RelString, AsciiOrderAgreesWithTheCollator)
{
    std::mt19937 random(42);
    std::string const alphabet = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCXYZabcxyz[\\]^_`{|}~";
    auto name = [&] {
        std::string s;
        size_t length = random() % 6;
        for (size_t i = 0; i < length; ++i)
            s.push_back(alphabet[random() % alphabet.size()]);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string a = name(), b = name();
        int fast = Compare(a, b, true);
        int general = Compare(a + "\xCA", b + "\xCA", true);
        ASSERT_EQ(fast, general) << "'" << a << "' vs '" << b << "'";
    }
    EXPECT_LT(Compare("Alpha", "beta", true), 0);
    EXPECT_EQ(Compare("ALPHA", "alpha", true), 0);
    EXPECT_GT(Compare("gamma", "Beta", true), 0);
    EXPECT_LT(Compare("a", "ab", true), 0);
}

// Every pair of printable ASCII characters, each alone and each before more text, compares on
// the short road as on the collator's: the ranks hold the collator's order of every character.
TEST(RelString, EveryAsciiCharacterRanksAsTheCollatorOrdersIt)
{
    for (char x = 0x20; x <= 0x7E; ++x) {
        for (char y = 0x20; y <= 0x7E; ++y) {
            for (std::string const& tail : {std::string(), std::string("b")}) {
                std::string const a = std::string(1, x) + tail, b = std::string(1, y);
                ASSERT_EQ(Compare(a, b, true), Compare(a + "\xCA", b + "\xCA", true))
                    << "'" << a << "' vs '" << b << "'";
            }
        }
    }
}

// Sorting a list at once gives the very arrangement that sorting with RelString gives, ties
// (names differing in case only) included, under every pair of switches; the names mix the
// ranked ASCII road with accented Mac OS Roman bytes that need the collator's keys.
TEST(RelString, OrderOfAListIsSortingWithRelString)
{
    std::mt19937 random(7);
    std::string const alphabet = " #-.0123456789ABCabcEe\x8E\x83\xCA\xA7\x80\x8A";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> names(1 + random() % 40);
        for (std::string& name : names) {
            size_t length = random() % 5;
            for (size_t i = 0; i < length; ++i)
                name.push_back(alphabet[random() % alphabet.size()]);
            name = Pascal(name);
        }
        std::vector<ConstStr255Param> pointers;
        for (std::string const& name : names)
            pointers.push_back(reinterpret_cast<unsigned char const*>(name.data()));
        for (int switches = 0; switches < 4; ++switches) {
            bool const caseSensitive = switches & 1, diacSensitive = switches & 2;
            std::vector<size_t> expected(names.size());
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            std::sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                return RelString(pointers[a], pointers[b], caseSensitive, diacSensitive) < 0;
            });
            std::vector<size_t> order(names.size());
            PlatformRelStringOrder(pointers.data(), pointers.size(), caseSensitive, diacSensitive, order.data());
            ASSERT_EQ(order, expected) << "round " << round << ", switches " << switches;
        }
    }
}
