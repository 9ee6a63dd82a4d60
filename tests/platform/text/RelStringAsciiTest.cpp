#include <carbon/TextUtils.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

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
