/*
 * Keeps a text as one heap block of UTF-8 bytes with up to three cached views, and converts what
 * comes in and goes out. Apart from moves and platform strings, new text ends in the UTF-8 forms
 * of SetUniData and AppendUniData; UTF-16 is converted on the way, and assigned Mac OS Roman
 * passes through UTF-16 unless it is ASCII. A change of text goes through Empty, which frees block
 * and views together, so no view outlives its text. The platform string is built from the bytes on
 * first request, and the C and Pascal views are built from it. Empty text is a null pointer with
 * length 0.
 */
#include "framework/core/CString.h"

#include "framework/core/CException.h"
#include "framework/core/ConvertUTF.h"
#include "framework/core/UErrors.h"
#include "framework/core/UStrings.h"

#include <carbon/CFString.h>
#include <carbon/MacErrors.h>
#include <carbon/TextEncodingConverter.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr CFOptionFlags kCompareNonliteral = 16;
// The same nonliteral flag, 16, with the platform's case-insensitive flag, 1, added.
constexpr CFOptionFlags kCompareNonliteralInsensitive = 17;

// A CString from the digits of a number, through UStrings.
CString DecimalText(long number)
{
    // NumberToString needs at most 33 bytes and writes no NUL, so the count in length is what
    // bounds the text.
    unsigned char digits[40];
    long length = 0;
    UStrings::NumberToString(number, digits, length, 10);
    return CString(digits, length);
}

// The four bytes of a code, most significant first.
void CodeBytes(unsigned long code, unsigned char bytes[4])
{
    // Shifting a 32-bit value gives the same order on any host and drops higher bits where long is
    // wider: 0x54455854 becomes 54 45 58 54, the text "TEXT".
    auto value = static_cast<uint32_t>(code);
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

long Sign(long value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// Construction ---------------------------------------------------------------------------

CString::CString() = default;
// Copies the text alone; the new string makes its own views when asked. The members already start
// out null, so the Empty inside SetUniData finds nothing to free.
CString::CString(CString const& s) { SetUniData(s.mText, s.mLength); }
// Takes over the text and the views without allocating. The source is left null and empty, so its
// destructor frees nothing that now belongs here.
CString::CString(CString&& s) noexcept
    : mText(std::exchange(s.mText, nullptr)), mLength(std::exchange(s.mLength, 0)),
      mCString(std::exchange(s.mCString, nullptr)), mPString(std::exchange(s.mPString, nullptr)),
      mCFString(std::exchange(s.mCFString, nullptr))
{
}
CString::CString(char const* s) { Assign(s); }
CString::CString(unsigned char const* pascal) { Assign(pascal); }
CString::CString(unsigned char const* utf8, long n) { SetUniData(utf8, n); }
CString::CString(unsigned short const* utf16, long byteCount) { SetUniData(utf16, byteCount); }
CString::CString(char c) { SetRawData(&c, 1); }
CString::CString(unsigned char byte) { SetUniData(&byte, 1); }
// The 2 is a byte count, as the UTF-16 overload expects, not a count of units.
CString::CString(unsigned short unit) { SetUniData(&unit, 2); }
CString::CString(long number) { Assign(number); }
CString::CString(unsigned long code) { Assign(code); }
CString::CString(CFStringRef s) { Assign(s); }
CString::~CString() { Empty(); }

CString& CString::operator=(CString const& s) { return Assign(s); }

CString& CString::operator=(CString&& s) noexcept
{
    // Without this test a self-move would free the text in Empty and then take over nulls.
    if (this != &s) {
        Empty();
        mText = std::exchange(s.mText, nullptr);
        mLength = std::exchange(s.mLength, 0);
        mCString = std::exchange(s.mCString, nullptr);
        mPString = std::exchange(s.mPString, nullptr);
        mCFString = std::exchange(s.mCFString, nullptr);
    }
    return *this;
}

// Assigning --------------------------------------------------------------------------------

CString& CString::Assign(CString const& s)
{
    // SetUniData would survive a self-assignment, but skipping it saves a copy and keeps the views
    // already made.
    if (this != &s)
        SetUniData(s.mText, s.mLength);
    return *this;
}

CString& CString::Assign(char const* s)
{
    SetRawData(s, s ? static_cast<long>(std::strlen(s)) : 0);
    return *this;
}

CString& CString::Assign(unsigned char const* pascal)
{
    // The first byte is the length and the text starts after it. A length of 0 reaches SetRawData
    // and empties the string there.
    if (pascal)
        SetRawData(pascal + 1, pascal[0]);
    else
        Empty();
    return *this;
}

CString& CString::Assign(unsigned char const* utf8, long n)
{
    SetUniData(utf8, n);
    return *this;
}

CString& CString::Assign(unsigned short const* utf16, long byteCount)
{
    SetUniData(utf16, byteCount);
    return *this;
}

CString& CString::Assign(char c)
{
    // One system-encoding character can become several bytes: 0x8E, an e with acute accent in Mac
    // OS Roman, is stored as C3 A9.
    SetRawData(&c, 1);
    return *this;
}

CString& CString::Assign(unsigned char byte)
{
    SetUniData(&byte, 1);
    return *this;
}

CString& CString::Assign(unsigned short unit)
{
    SetUniData(&unit, 2);
    return *this;
}

CString& CString::Assign(long number)
{
    unsigned char digits[40];
    long length = 0;
    UStrings::NumberToString(number, digits, length, 10);
    SetUniData(digits, length);
    return *this;
}

CString& CString::Assign(unsigned long code)
{
    // Code 0 stands for no text, which matches GetOSType giving 0 for an empty string. Other codes
    // are read as four Mac OS Roman characters, so the result is longer than four bytes when one
    // of them is not ASCII.
    if (static_cast<uint32_t>(code) == 0) {
        Empty();
        return *this;
    }
    unsigned char bytes[4];
    CodeBytes(code, bytes);
    SetRawData(bytes, 4);
    return *this;
}

CString& CString::Assign(CFStringRef s)
{
    // The caller must pass a real string, since s goes to the platform unchecked, and must not
    // alter it afterwards, because it is kept as this string's platform view.
    CFIndex units = CFStringGetLength(s);
    // One pass into a buffer with room for the worst case, which becomes the text itself; the
    // bytes used are what counts.
    CFIndex room = CFStringGetMaximumSizeForEncoding(units, kCFStringEncodingUTF8);
    // The extra byte is for the closing NUL and is not included in the room given to the platform.
    // A failed allocation here leaves the string as it was.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(room > 0 ? room : 0) + 1]);
    CFIndex used = 0;
    CFStringGetBytes(s, CFRangeMake(0, units), kCFStringEncodingUTF8, ' ', false, bytes.get(), room, &used);
    // Take the reference before the old views go: s may be this string's own view.
    CFRetain(s);
    Empty();
    // When no bytes come out, mText stays null, as it must for empty text, and the buffer frees
    // itself.
    if (used > 0) {
        bytes[size_t(used)] = 0;
        mText = bytes.release();
        mLength = static_cast<int>(used);
    }
    // The reference taken above now belongs to the view, and DropViews gives it back.
    mCFString = s;
    return *this;
}

// Appending --------------------------------------------------------------------------------

CString& CString::operator+=(CString const& s)
{
    AppendUniData(s.mText, s.mLength);
    return *this;
}

CString& CString::operator+=(char const* s)
{
    // A null pointer appends nothing, whereas assigning one empties the string.
    if (s)
        AppendRawData(s, static_cast<long>(std::strlen(s)));
    return *this;
}

CString& CString::operator+=(unsigned char const* pascal)
{
    if (pascal)
        AppendRawData(pascal + 1, pascal[0]);
    return *this;
}

CString& CString::operator+=(char c)
{
    AppendRawData(&c, 1);
    return *this;
}

CString& CString::operator+=(unsigned char byte)
{
    // The byte goes in unchecked, so a multi-byte character can be built up by appending its bytes
    // one after another.
    AppendUniData(&byte, 1);
    return *this;
}

CString& CString::operator+=(unsigned short unit)
{
    AppendUniData(&unit, 2);
    return *this;
}

CString& CString::operator+=(long number)
{
    unsigned char digits[40];
    long length = 0;
    UStrings::NumberToString(number, digits, length, 10);
    AppendUniData(digits, length);
    return *this;
}

// These operators work on a temporary copy of the left operand, so neither argument changes.
CString operator+(CString const& a, CString const& b) { return CString(a) += b; }
CString operator+(CString const& a, char const* b) { return CString(a) += b; }
CString operator+(CString const& a, unsigned char const* pascal) { return CString(a) += pascal; }
CString operator+(CString const& a, unsigned char byte) { return CString(a) += byte; }
CString operator+(CString const& a, unsigned short unit) { return CString(a) += unit; }
CString operator+(CString const& a, long number) { return CString(a) += number; }
// On the left a C string goes through the constructor, which converts Mac OS Roman; on the right
// it goes through +=, which takes ASCII alone. The same holds for Pascal strings.
CString operator+(char const* a, CString const& b) { return CString(a) += b; }
CString operator+(unsigned char const* pascal, CString const& b) { return CString(pascal) += b; }
CString operator+(unsigned char byte, CString const& b) { return CString(byte) += b; }
CString operator+(unsigned short unit, CString const& b) { return CString(unit) += b; }
CString operator+(long number, CString const& b) { return CString(number) += b; }

// Storage primitives ---------------------------------------------------------------------

void CString::DropViews()
{
    // delete[] accepts null, but CFRelease does not, hence the test for the platform string alone.
    delete[] mCString;
    mCString = nullptr;
    delete[] mPString;
    mPString = nullptr;
    if (mCFString) {
        CFRelease(mCFString);
        mCFString = nullptr;
    }
}

void CString::Empty()
{
    // Calling this on an already empty string is harmless, which the destructor and the setters
    // rely on.
    DropViews();
    delete[] mText;
    mText = nullptr;
    mLength = 0;
}

void CString::SetUniData(unsigned char const* p, long n)
{
    if (p == nullptr || n < 1) {
        Empty();
        return;
    }
    // The copy is made before the old text and views go, so p may point into this string (its
    // text or one of its views). Without memory the string is left empty all the same.
    unsigned char* text;
    try {
        text = new unsigned char[static_cast<size_t>(n) + 1];
    } catch (...) {
        Empty();
        throw;
    }
    std::memcpy(text, p, static_cast<size_t>(n));
    // The NUL is not counted in mLength, which is an int, so n must fit in one.
    text[n] = 0;
    Empty();
    mText = text;
    mLength = static_cast<int>(n);
}

void CString::AppendUniData(unsigned char const* p, long n)
{
    // Appending nothing returns before Empty, so existing views stay valid.
    if (p == nullptr || n < 1)
        return;
    size_t const old = static_cast<size_t>(mLength);
    // The new buffer is filled before the old text goes, so p may point into this string.
    auto* text = new unsigned char[old + static_cast<size_t>(n) + 1];
    if (old)
        std::memcpy(text, mText, old);
    std::memcpy(text + old, p, static_cast<size_t>(n));
    text[old + n] = 0;
    Empty();
    mText = text;
    mLength = static_cast<int>(old + n);
}

void CString::SetUniData(unsigned short const* p, long byteCount)
{
    if (p == nullptr || byteCount < 2) {
        Empty();
        return;
    }
    // An odd last byte is dropped: 5 bytes give 2 units.
    long const units = byteCount / 2;
    // Four bytes per unit is ample: a single unit needs at most 3 bytes in UTF-8, and a surrogate
    // pair needs 4 for its two units.
    std::unique_ptr<UTF8[]> buffer(new UTF8[static_cast<size_t>(units) * 4]);
    UTF16* source = const_cast<UTF16*>(p);
    UTF8* target = buffer.get();
    // The converter advances the local source and target pointers, so the distance target has
    // moved is the UTF-8 length.
    ConvertUTF16toUTF8(&source, p + units, &target, buffer.get() + units * 4, lenientConversion);
    SetUniData(buffer.get(), target - buffer.get());
}

void CString::AppendUniData(unsigned short const* p, long byteCount)
{
    if (p == nullptr || byteCount < 2)
        return;
    long const units = byteCount / 2;
    std::unique_ptr<UTF8[]> buffer(new UTF8[static_cast<size_t>(units) * 4]);
    UTF16* source = const_cast<UTF16*>(p);
    UTF8* target = buffer.get();
    ConvertUTF16toUTF8(&source, p + units, &target, buffer.get() + units * 4, lenientConversion);
    AppendUniData(buffer.get(), target - buffer.get());
}

void CString::SetRawData(void const* p, long n)
{
    if (p == nullptr || n < 1) {
        Empty();
        return;
    }
    // ASCII bytes are the same in Mac OS Roman and UTF-8, so they are stored without a converter.
    if (IsAsciiData(p, n)) {
        SetUniData(static_cast<unsigned char const*>(p), n);
        return;
    }
    TECObjectRef converter = nullptr;
    UErrors::ThrowIfError(TECCreateConverter(&converter, kTextEncodingMacRoman, kTextEncodingMacUnicode));
    // Room is in bytes and never below 32: 3 characters get 32 bytes, 10 get 40. The array holds
    // half as many 16-bit units.
    size_t const room = static_cast<size_t>(n) * 4 < 32 ? 32 : static_cast<size_t>(n) * 4;
    std::unique_ptr<unsigned short[]> units;
    ByteCount read = 0, written = 0;
    OSStatus err;
    try {
        // Allocated inside the try block so that a failure here still disposes of the converter.
        units.reset(new unsigned short[room / 2]);
        err = TECConvertText(converter, static_cast<ConstTextPtr>(p), static_cast<ByteCount>(n), &read,
                             reinterpret_cast<TextPtr>(units.get()), static_cast<ByteCount>(room), &written);
    } catch (...) {
        // The converter is the one just made; the conversion's failure is what to report.
        static_cast<void>(TECDisposeConverter(converter));
        throw;
    }
    // Disposing of a converter made here fails only for a converter that is not one.
    static_cast<void>(TECDisposeConverter(converter));
    // Checked only after the converter is gone, so throwing leaks nothing. The string still has
    // its former text at this point.
    UErrors::ThrowIfError(err);
    SetUniData(units.get(), static_cast<long>(written));
}

void CString::AppendRawData(void const* p, long n)
{
    // Only bytes below 0x80 can be appended as UTF-8 unconverted. Empty input passes the test and
    // is then ignored by AppendUniData.
    if (IsAsciiData(p, n))
        AppendUniData(static_cast<unsigned char const*>(p), n);
}

// Views ----------------------------------------------------------------------------------

CFStringRef CString::GetCFString() const
{
    // The view is cached in a mutable member, so a const string can make it once and return it
    // again. The caller gets no reference of its own and must retain the string to keep it past
    // the next change.
    if (!mCFString) {
        static unsigned char const kNothing = 0;
        // An empty string has no text block, so the platform is given the address of a dummy byte
        // with length 0.
        CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault, mText ? mText : &kNothing, mLength,
                                                kCFStringEncodingUTF8, false);
        UErrors::ThrowIfNilObj(s);
        mCFString = s;
    }
    return mCFString;
}

char const* CString::GetCString() const
{
    if (!mCString) {
        CFStringRef s = GetCFString();
        // The extra byte is for the NUL.
        CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingMacRoman) + 1;
        std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
        if (!CFStringGetCString(s, buffer.get(), size, kCFStringEncodingMacRoman))
            UErrors::ThrowError(paramErr);
        // Stored only after the conversion has worked, so a failed request leaves no half-made
        // view and the next one tries again.
        mCString = buffer.release();
    }
    return mCString;
}

unsigned char const* CString::GetPString() const
{
    if (!mPString) {
        CFStringRef s = GetCFString();
        CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingMacRoman) + 1;
        // A length byte and at most 255 characters make 256 bytes. Longer text then fails to fit
        // and throws; it is not cut.
        if (size > 256)
            size = 256;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<size_t>(size)]);
        if (!CFStringGetPascalString(s, buffer.get(), size, kCFStringEncodingMacRoman))
            UErrors::ThrowError(paramErr);
        mPString = buffer.release();
    }
    return mPString;
}

long CString::GetNumber() const
{
    long result = 0;
    // Takes plain digits: "42" gives 42, while "-5" and "12a" give 0.
    UStrings::StringToNumber(mText, mLength, result, 10);
    return result;
}

unsigned long CString::GetOSType() const
{
    uint32_t code = 0;
    // The first byte becomes the highest, and short text is filled up with zero bytes: "AB" gives
    // 0x41420000. Bytes after the fourth are ignored.
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (i < mLength ? mText[i] : 0);
    return code;
}

unsigned char CString::IsAsciiData(void const* p, long n)
{
    auto const* bytes = static_cast<unsigned char const*>(p);
    // With n of 0 the loop never touches p, so a null pointer counts as ASCII; Compare depends on
    // that for empty strings.
    for (long i = 0; i < n; ++i)
        if (bytes[i] >= 0x80)
            return 0;
    return 1;
}

// Searching and editing -------------------------------------------------------------------

long CString::Find(unsigned char c) const
{
    // The result is a byte offset, not a character count, so text with multi-byte characters gives
    // larger values than its character positions.
    for (int i = 0; i < mLength; ++i)
        if (mText[i] == c)
            return i;
    return -1;
}

long CString::ReverseFind(unsigned char c) const
{
    for (int i = mLength - 1; i >= 0; --i)
        if (mText[i] == c)
            return i;
    return -1;
}

unsigned char const* CString::Find(CString const& s) const
{
    // An empty pattern matches at the start. The pointer returned is null when this string is
    // empty as well.
    if (s.mLength == 0)
        return mText;
    // The bound keeps memcmp inside the text, and a pattern longer than the text never enters the
    // loop. The pointer returned leads into this string and is good until its next change.
    for (int i = 0; i + s.mLength <= mLength; ++i)
        if (std::memcmp(mText + i, s.mText, static_cast<size_t>(s.mLength)) == 0)
            return mText + i;
    return nullptr;
}

void CString::FindAndReplace(unsigned char find, unsigned char replace, unsigned char all)
{
    std::unique_ptr<unsigned char[]> result(new unsigned char[static_cast<size_t>(mLength) + 1]);
    long length = 0;
    bool searching = true;
    for (int i = 0; i < mLength; ++i) {
        unsigned char b = mText[i];
        if (searching && b == find) {
            b = replace;
            if (!all)
                searching = false;
        }
        // Zero bytes are left out, so replacing with 0 deletes: removing "-" from "a-b-c" gives
        // "abc" with all set, and "ab-c" without.
        if (b != 0)
            result[length++] = b;
    }
    SetUniData(result.get(), length);
}

void CString::FindAndReplace(CString const& find, CString const& replace, unsigned char all)
{
    // Built in one buffer, so that find and replace may be this string itself and a long text
    // costs one pass.
    std::string result;
    result.reserve(static_cast<size_t>(mLength) + static_cast<size_t>(replace.mLength));
    // Null when the replacement is empty, which is why "" stands in for it below.
    auto const* insert = reinterpret_cast<char const*>(replace.mText);
    long position = 0;
    if (find.mLength == 0) {
        // An empty pattern matches once, at the start, whether or not all are asked for.
        result.append(insert ? insert : "", static_cast<size_t>(replace.mLength));
    } else {
        bool searching = true;
        while (searching && position + find.mLength <= mLength) {
            if (std::memcmp(mText + position, find.mText, static_cast<size_t>(find.mLength)) == 0) {
                result.append(insert ? insert : "", static_cast<size_t>(replace.mLength));
                // Skipping the whole match keeps matches from overlapping, and inserted text is
                // not searched again: replacing "aa" by "b" in "aaa" gives "ba".
                position += find.mLength;
                searching = all;
            } else {
                result.push_back(static_cast<char>(mText[position]));
                ++position;
            }
        }
    }
    // Copies what the search did not consume: the tail too short for a match, the rest after a
    // single replacement, or the whole text after an empty pattern.
    if (position < mLength)
        result.append(reinterpret_cast<char const*>(mText) + position, static_cast<size_t>(mLength - position));
    SetUniData(reinterpret_cast<unsigned char const*>(result.data()), static_cast<long>(result.size()));
}

CString CString::Format(long value)
{
    // Changes this string and returns a copy, and later calls in a chain work on that copy. With
    // "%d of %d", Format(3).Format(7) returns "3 of 7" while the original holds "3 of %d".
    FindAndReplace(CString("%d"), DecimalText(value), false);
    return *this;
}

CString CString::Format(CString const& text)
{
    // Fills the first placeholder found from the start, so a "%s" inside inserted text is what the
    // next call would fill.
    FindAndReplace(CString("%s"), text, false);
    return *this;
}

void CString::MapCase(bool upper)
{
    // Mapping runs on a mutable copy, since the cached view must keep matching the text. The 0
    // sets no length limit, because mapping can lengthen text, as when a German sharp s becomes
    // "SS".
    CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, GetCFString());
    UErrors::ThrowIfNilObj(copy);
    if (upper)
        CFStringUppercase(copy, nullptr);
    else
        CFStringLowercase(copy, nullptr);
    try {
        Assign(static_cast<CFStringRef>(copy));
    } catch (...) {
        CFRelease(copy);
        throw;
    }
    // Assign has retained the copy as the new view, so this gives up only the reference from
    // creating it.
    CFRelease(copy);
}

void CString::Lowercase() { MapCase(false); }
void CString::Uppercase() { MapCase(true); }

void CString::SetLength(long n)
{
    // The string can only be shortened; other values of n change nothing. n counts bytes and
    // should fall between characters, or the remaining text is not valid UTF-8 and its views
    // throw.
    if (n < 0 || n >= mLength)
        return;
    auto* text = new unsigned char[static_cast<size_t>(n) + 1];
    std::memcpy(text, mText, static_cast<size_t>(n));
    text[n] = 0;
    Empty();
    // A zero-length block must not be kept, since empty text is held as null.
    if (n == 0) {
        delete[] text;
        return;
    }
    mText = text;
    mLength = static_cast<int>(n);
}

// Comparing ------------------------------------------------------------------------------

unsigned char CString::Equals(CString const& s) const
{
    // Compares bytes, so an accented letter stored as one code point differs from the same letter
    // stored as base plus accent, though Compare may treat them as equal. The length test keeps
    // null pointers away from memcmp.
    return mLength == s.mLength && (mLength == 0 || std::memcmp(mText, s.mText, static_cast<size_t>(mLength)) == 0);
}

long CString::CompareWith(CString const& s, CFOptionFlags options) const
{
    // Needs the platform view of both strings, so it throws if either holds invalid UTF-8.
    return Sign(CFStringCompare(GetCFString(), s.GetCFString(), options));
}

long CString::Compare(CString const& s) const
{
    // ASCII text is its own canonical form, so there the platform's comparison is byte order;
    // answered here without making the platform strings (string-table lookups compare keys).
    if (IsAsciiData(mText, mLength) && IsAsciiData(s.mText, s.mLength)) {
        long const common = std::min(mLength, s.mLength);
        int const order = common > 0 ? std::memcmp(mText, s.mText, static_cast<size_t>(common)) : 0;
        if (order != 0)
            return order < 0 ? -1 : 1;
        // When the common part is equal the shorter text comes first: "ab" against "abc" compares
        // 2 bytes and gives -1.
        return mLength < s.mLength ? -1 : (mLength > s.mLength ? 1 : 0);
    }
    return CompareWith(s, kCompareNonliteral);
}
long CString::CompareInsensitive(CString const& s) const { return CompareWith(s, kCompareNonliteralInsensitive); }

// The C string is read as Mac OS Roman, and a null pointer equals an empty string.
bool operator==(CString const& a, char const* b) { return a.Equals(CString(b)); }
bool operator!=(CString const& a, char const* b) { return !a.Equals(CString(b)); }
