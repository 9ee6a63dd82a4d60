// Roman-script collation of Mac OS Roman Pascal strings, on the ICU root collator. A name in
// the catalog's shortened form ("#" and a node ID) is collated as the real name of that item,
// so that names outside Mac OS Roman order as the names themselves do.
//
// Each name is turned once into the collator's sort key at the strength the flags ask for.
// Names whose keys are equal are, when diacritics count, told apart by their characters: equal
// only when they are the same apart from case (simple case folding) or, with case counting
// too, the same characters. Keys are cached per name, so a comparison is two lookups and one
// memcmp; this matters because callers sort whole folder listings with RelString. The caches
// are plain process-wide state, used from the system's one thread.
#include "carbon/TextUtils.h"

#include "text/MacRoman.h"
#include "text/RealNames.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int CompareBytes(std::string const& a, std::string const& b)
{
    int result = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (result != 0)
        return Sign(result);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The root collator's order of the printable ASCII characters at secondary strength, lowest
// first, each group of characters of equal weight in one string (a capital and its small
// letter). Taken from the collator of the ICU this is built with, so that sorting ASCII names
// needs no collator at all; the tests compare it with the collator's own order. With another
// ICU the ranks are built from the collator.
#if U_ICU_VERSION_MAJOR_NUM == 72
constexpr char const* kRootAsciiOrder[] = {
    " ",  "_",  "-",  ",",  ";",  ":",  "!",  "?",  ".",  "'",  "\"", "(",  ")",  "[",  "]",  "{",  "}",
    "@",  "*",  "/",  "\\", "&",  "#",  "%",  "`",  "^",  "+",  "<",  "=",  ">",  "|",  "~",  "$",  "0",
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh",
    "Ii", "Jj", "Kk", "Ll", "Mm", "Nn", "Oo", "Pp", "Qq", "Rr", "Ss", "Tt", "Uu", "Vv", "Ww", "Xx", "Yy",
    "Zz"};
constexpr bool kHasRootAsciiOrder = true;
#else
constexpr char const* kRootAsciiOrder[] = {""};
constexpr bool kHasRootAsciiOrder = false;
#endif

class RomanCollation {
public:
    RomanCollation(bool caseSensitive, bool diacSensitive)
        : mCaseSensitive(caseSensitive), mDiacSensitive(diacSensitive)
    {
    }
    ~RomanCollation()
    {
        if (mCollator)
            ucol_close(mCollator);
    }
    RomanCollation(RomanCollation const&) = delete;
    RomanCollation& operator=(RomanCollation const&) = delete;

    // The key of a name; valid until the next Trim. A shortened name (one holding "#") has its
    // item's real name's key, cached by that name: the item may be renamed while its shortened
    // form stays.
    std::string const& KeyFor(std::string_view name)
    {
        if (IsShortened(name, mText)) {
            auto found = mRealIndex.find(mText);
            if (found != mRealIndex.end())
                return found->second->key;
            mEntries.push_back(Entry{std::string(), MakeKey(mText)});
            Entry& entry = mEntries.back();
            mRealIndex.emplace(mText, &entry);
            return entry.key;
        }
        auto found = mIndex.find(name);
        if (found != mIndex.end())
            return found->second->key;
        platform::text::DecodeMacRoman(reinterpret_cast<uint8_t const*>(name.data()), name.size(), mText);
        mEntries.push_back(Entry{std::string(name), MakeKey(mText)});
        Entry& entry = mEntries.back();
        mIndex.emplace(std::string_view(entry.name), &entry);
        return entry.key;
    }

    // Two names whose keys are keyA and keyB: by the keys, and between names the collator finds
    // equal, when diacritics count, by their characters (case-folded unless case counts too).
    int CompareKeyed(std::string_view a, std::string const& keyA, std::string_view b, std::string const& keyB)
    {
        int const order = CompareBytes(keyA, keyB);
        if (order != 0 || !mDiacSensitive)
            return order;
        TextOf(a, mText);
        TextOf(b, mOtherText);
        size_t const common = std::min(mText.size(), mOtherText.size());
        for (size_t i = 0; i < common; ++i) {
            char16_t const x = TieUnit(mText[i]), y = TieUnit(mOtherText[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return mText.size() == mOtherText.size() ? 0 : (mText.size() < mOtherText.size() ? -1 : 1);
    }

    // Keeps the cache bounded; called before the lookups of a comparison, never between them.
    void Trim()
    {
        if (mEntries.size() >= kMaxEntries) {
            mIndex.clear();
            mRealIndex.clear();
            mEntries.clear();
        }
    }

    // Printable ASCII has one primary weight per character and nothing at the secondary level,
    // so two such names compare by their characters' primary ranks alone; the ranks come from
    // the collator itself. Only for case off and diacritics on, the Finder's order. One pass
    // over both names: a byte outside printable ASCII anywhere leaves the comparison to the keys,
    // and so does "#", which a shortened name holds.
    bool CompareAscii(std::string_view a, std::string_view b, int& result)
    {
        if (!HasRanks())
            return false;
        size_t const common = std::min(a.size(), b.size());
        int order = 0;
        size_t i = 0;
        for (; i < common; ++i) {
            int x = mRanks[static_cast<unsigned char>(a[i])];
            int y = mRanks[static_cast<unsigned char>(b[i])];
            if ((x | y) < 0)
                return false;
            if (x != y) {
                order = x < y ? -1 : 1;
                ++i;
                break;
            }
        }
        if (!RanksAll(a.substr(i)) || !RanksAll(b.substr(i)))
            return false;
        if (order != 0) {
            result = order;
            return true;
        }
        if (a.size() != b.size()) {
            result = a.size() < b.size() ? -1 : 1;
            return true;
        }
        return SameRanksCompare(a, b, result);
    }

    // Two names of equal ranks throughout: equal when they differ in case only; anything else
    // is the tie-break's (false).
    static bool SameRanksCompare(std::string_view a, std::string_view b, int& result)
    {
        for (size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
                return false;
        result = 0;
        return true;
    }

    // Whether CompareAscii can decide at all: ranks apply to these switches and were built.
    // The comparison of one pair takes them only beside a collator that works, as the keys of
    // the other pairs need it.
    bool HasRanks() { return HasListRanks() && IsUsable(); }

    // The same for sorting a list, where a list of ranked names needs no collator: the ranks
    // come from the root order's table where it applies.
    bool HasListRanks()
    {
        if (!mRanksTried) {
            mRanksTried = true;
            if (!mCaseSensitive && mDiacSensitive) {
                if (kHasRootAsciiOrder)
                    TableRanks();
                else if (IsUsable())
                    BuildRanks();
            }
        }
        return mHasRanks;
    }

    // The ranks of name's characters, one byte each, at out (room for name.size()); false when a
    // character has none, and CompareAscii would leave the name to the keys.
    bool RanksInto(std::string_view name, char* out) const
    {
        for (char c : name) {
            int16_t const rank = mRanks[static_cast<unsigned char>(c)];
            if (rank < 0)
                return false;
            *out++ = char(rank);
        }
        return true;
    }

    bool IsUsable()
    {
        if (mCollator == nullptr && !mFailed) {
            UErrorCode status = U_ZERO_ERROR;
            mCollator = ucol_open("", &status);
            if (U_FAILURE(status) || mCollator == nullptr) {
                mCollator = nullptr;
                mFailed = true;
            } else {
                ucol_setStrength(mCollator, mDiacSensitive ? (mCaseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY)
                                                           : UCOL_PRIMARY);
                // Real names may come decomposed.
                ucol_setAttribute(mCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
                if (mCaseSensitive && !mDiacSensitive)
                    ucol_setAttribute(mCollator, UCOL_CASE_LEVEL, UCOL_ON, &status);
            }
        }
        return mCollator != nullptr;
    }

private:
    bool RanksAll(std::string_view s) const
    {
        for (char c : s)
            if (mRanks[static_cast<unsigned char>(c)] < 0)
                return false;
        return true;
    }

    // Ranks of the printable ASCII characters from the root order's table.
    void TableRanks()
    {
        mRanks.fill(-1);
        int16_t rank = 0;
        for (char const* group : kRootAsciiOrder) {
            for (char const* c = group; *c != '\0'; ++c)
                mRanks[static_cast<unsigned char>(*c)] = rank;
            ++rank;
        }
        mRanks['#'] = -1;
        mHasRanks = true;
    }

    // Ranks of the printable ASCII characters in the collator's order at this strength.
    void BuildRanks()
    {
        struct Ranked {
            std::string key;
            char c;
        };
        std::vector<Ranked> chars;
        for (char c = 0x20; c <= 0x7E; ++c)
            chars.push_back(Ranked{PrimaryKey(c), c});
        std::stable_sort(chars.begin(), chars.end(),
                         [](Ranked const& x, Ranked const& y) { return CompareBytes(x.key, y.key) < 0; });
        mRanks.fill(-1);
        int rank = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i > 0 && chars[i].key != chars[i - 1].key)
                ++rank;
            mRanks[static_cast<unsigned char>(chars[i].c)] = static_cast<int16_t>(rank);
        }
        mRanks['#'] = -1;
        mHasRanks = true;
    }

    // The collator's key of one character without the case tie-break.
    std::string PrimaryKey(char c) const
    {
        UChar unit = static_cast<UChar>(c);
        uint8_t buffer[64];
        int32_t length = ucol_getSortKey(mCollator, &unit, 1, buffer, int32_t(sizeof buffer));
        return std::string(reinterpret_cast<char const*>(buffer), size_t(std::min<int32_t>(length, 64)));
    }

    struct Entry {
        std::string name;
        std::string key;
    };
    static constexpr size_t kMaxEntries = 1 << 16;

    // The collator's sort key of text, ending in its one zero byte.
    std::string MakeKey(std::u16string const& text)
    {
        if (mKeyRoom.size() < 64)
            mKeyRoom.resize(64);
        auto sortKey = [&] {
            return size_t(ucol_getSortKey(mCollator, reinterpret_cast<UChar const*>(text.data()), int32_t(text.size()),
                                          mKeyRoom.data(), int32_t(mKeyRoom.size())));
        };
        size_t length = sortKey();
        if (length > mKeyRoom.size()) {
            mKeyRoom.resize(length);
            length = sortKey();
        }
        return std::string(reinterpret_cast<char const*>(mKeyRoom.data()), std::min(length, mKeyRoom.size()));
    }

    // The characters a name stands for: its item's real name for a shortened name, else the
    // name decoded from Mac OS Roman.
    static void TextOf(std::string_view name, std::u16string& out)
    {
        if (!IsShortened(name, out))
            platform::text::DecodeMacRoman(reinterpret_cast<uint8_t const*>(name.data()), name.size(), out);
    }

    // Whether name is a shortened name (one holding "#") whose item's real name the catalog
    // knows; real receives it.
    static bool IsShortened(std::string_view name, std::u16string& real)
    {
        return name.find('#') != std::string_view::npos && platform::text::RealNameOf(name, real);
    }

    // A character's unit as names of equal keys are told apart by: case-folded unless case counts.
    char16_t TieUnit(char16_t unit) const
    {
        return mCaseSensitive ? unit : char16_t(u_foldCase(unit, U_FOLD_CASE_DEFAULT) & 0xFFFF);
    }

    bool mCaseSensitive;
    bool mDiacSensitive;
    bool mFailed = false;
    UCollator* mCollator = nullptr;
    bool mRanksTried = false;
    bool mHasRanks = false;
    std::array<int16_t, 256> mRanks{}; // by byte; -1 outside printable ASCII
    std::deque<Entry> mEntries;
    std::unordered_map<std::string_view, Entry*> mIndex;
    std::unordered_map<std::u16string, Entry*> mRealIndex;
    // Room reused from one name to the next: its characters, another's, its sort key.
    std::u16string mText;
    std::u16string mOtherText;
    std::vector<uint8_t> mKeyRoom;
};

// The catalog's lookup of real names, set when the catalog is made; the platform's thread only
// (docs/platform.md, "Threads").
platform::text::RealNameLookup& TheRealNameLookup()
{
    static auto* const lookup = new platform::text::RealNameLookup(nullptr);
    return *lookup;
}

// One collation per pair of switches, built on first use and never destroyed; the platform's
// thread only (docs/platform.md, "Threads").
RomanCollation& CollationFor(bool caseSensitive, bool diacSensitive)
{
    static auto* const collations = new RomanCollation[4]{{false, false}, {false, true}, {true, false}, {true, true}};
    return collations[(caseSensitive ? 2 : 0) + (diacSensitive ? 1 : 0)];
}

// The bytes of a Pascal string, a null one as the empty string.
std::string_view NameOf(ConstStr255Param str)
{
    static unsigned char const empty[2] = {0, 0};
    if (str == nullptr)
        str = empty;
    return std::string_view(reinterpret_cast<char const*>(str + 1), str[0]);
}

template <typename KeyA, typename KeyB>
int CollateBeyondAscii(RomanCollation& collation, std::string_view a, std::string_view b, KeyA keyA, KeyB keyB);

// RelString's answer for two names; keyA and keyB give their keys when the collator decides.
template <typename KeyA, typename KeyB>
int Collate(RomanCollation& collation, std::string_view a, std::string_view b, KeyA keyA, KeyB keyB)
{
    if (a == b)
        return 0;
    int fast = 0;
    if (collation.CompareAscii(a, b, fast))
        return fast;
    return CollateBeyondAscii(collation, a, b, keyA, keyB);
}

// The same for two different names that CompareAscii leaves undecided.
template <typename KeyA, typename KeyB>
int CollateBeyondAscii(RomanCollation& collation, std::string_view a, std::string_view b, KeyA keyA, KeyB keyB)
{
    if (!collation.IsUsable()) {
        int result = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        return result != 0 ? Sign(result) : (a.size() < b.size() ? -1 : 1);
    }
    std::string const& first = keyA(); // first: it may trim the cache that keyB looks in
    std::string const& second = keyB();
    return collation.CompareKeyed(a, first, b, second);
}

} // namespace

SInt16 RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive)
{
    std::string_view const a = NameOf(str1), b = NameOf(str2);
    RomanCollation& collation = CollationFor(caseSensitive != 0, diacSensitive != 0);
    auto keyA = [&]() -> std::string const& {
        collation.Trim(); // before the first lookup, never between the two
        return collation.KeyFor(a);
    };
    auto keyB = [&]() -> std::string const& { return collation.KeyFor(b); };
    return SInt16(Collate(collation, a, b, keyA, keyB));
}

void PlatformRelStringOrder(ConstStr255Param const* names, size_t count, Boolean caseSensitive,
                            Boolean diacSensitive, size_t* order)
{
    if (count == 0)
        return;
    RomanCollation& collation = CollationFor(caseSensitive != 0, diacSensitive != 0);
    // Room reused from one call to the next: a menu sorts each of its many folders' lists.
    struct Name {
        std::string_view bytes;
        size_t ranks; // offset of its ranks in rankBytes, or kUnranked
        std::string const* key;
    };
    static constexpr size_t kUnranked = ~size_t(0);
    static auto* const entries = new std::vector<Name>;
    static auto* const rankBytes = new std::string;
    entries->resize(count);
    rankBytes->clear();
    bool const ranks = collation.HasListRanks();
    bool allRanked = true;
    for (size_t i = 0; i < count; ++i) {
        Name& name = (*entries)[i];
        name.bytes = NameOf(names[i]);
        name.key = nullptr;
        size_t const offset = rankBytes->size();
        rankBytes->resize(offset + name.bytes.size());
        name.ranks = ranks && collation.RanksInto(name.bytes, &(*rankBytes)[offset]) ? offset : kUnranked;
        allRanked = allRanked && name.ranks != kUnranked;
        order[i] = i;
    }
    // A list of ranked names needs no collator; any other is ordered as RelString orders it,
    // by bytes alone should the collator not work.
    if (!allRanked && !collation.IsUsable())
        for (size_t i = 0; i < count; ++i)
            (*entries)[i].ranks = kUnranked;
    // The cache is trimmed before the sort only, so that every key looked up stays valid in it.
    collation.Trim();
    auto keyOf = [&](Name& name) -> std::string const& {
        if (name.key == nullptr)
            name.key = &collation.KeyFor(name.bytes);
        return *name.key;
    };
    // CompareAscii's answer from the ranks made once per name: the first differing rank, else
    // the shorter name first, else equal when the names differ in case only.
    auto compareRanks = [&](Name const& a, Name const& b, int& result) {
        size_t const common = std::min(a.bytes.size(), b.bytes.size());
        int const order = std::memcmp(rankBytes->data() + a.ranks, rankBytes->data() + b.ranks, common);
        if (order != 0) {
            result = Sign(order);
            return true;
        }
        if (a.bytes.size() != b.bytes.size()) {
            result = a.bytes.size() < b.bytes.size() ? -1 : 1;
            return true;
        }
        return RomanCollation::SameRanksCompare(a.bytes, b.bytes, result);
    };
    std::sort(order, order + count, [&](size_t i, size_t j) {
        Name& a = (*entries)[i];
        Name& b = (*entries)[j];
        int result = 0;
        // Without ranks for both names CompareAscii would not decide either.
        if (a.ranks != kUnranked && b.ranks != kUnranked && compareRanks(a, b, result))
            return result < 0;
        if (a.bytes == b.bytes)
            return false;
        return CollateBeyondAscii(
                   collation, a.bytes, b.bytes, [&]() -> std::string const& { return keyOf(a); },
                   [&]() -> std::string const& { return keyOf(b); }) < 0;
    });
}

namespace platform::text {

void SetRealNameLookup(RealNameLookup lookup)
{
    TheRealNameLookup() = lookup;
}

bool RealNameOf(std::string_view macRoman, std::u16string& name)
{
    RealNameLookup const lookup = TheRealNameLookup();
    return lookup != nullptr && lookup(macRoman, name);
}

} // namespace platform::text
