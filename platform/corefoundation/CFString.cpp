// CFString on ICU: UTF-16 storage, strict decoding, canonical-equivalence comparison,
// locale-free case mapping.
#include "corefoundation/CFStringObject.h"
#include "text/Ascii.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

using platform::cf::StringOf;
namespace text = platform::text;

namespace {

// Decodes bytes in an encoding into UTF-16; false when they do not decode.
bool DecodeBytes(UInt8 const* bytes, size_t count, CFStringEncoding encoding, bool external,
                 std::u16string& out)
{
    switch (encoding) {
    case kCFStringEncodingUTF8:
        // The UTF-8 mark is dropped only from an external representation; otherwise EF BB BF
        // decodes as the character U+FEFF. The count test keeps the three reads inside the span.
        if (external && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            count -= 3;
        }
        return text::DecodeUTF8(bytes, count, out) == noErr;
    case kCFStringEncodingMacRoman:
        out = text::DecodeMacRoman(bytes, count);
        return true;
    case kCFStringEncodingASCII:
        // On a byte of 0x80 or more, out is left holding the characters before it, so callers must
        // not use it after false.
        out.clear();
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] >= 0x80)
                return false;
            out.push_back(bytes[i]);
        }
        return true;
    case kCFStringEncodingISOLatin1:
        // Latin-1 bytes are the code points U+0000 to U+00FF, so widening each unsigned byte is
        // the whole conversion.
        out.assign(bytes, bytes + count);
        return true;
    case kCFStringEncodingUnicode: {
        // Half a UTF-16 unit cannot be decoded, so an odd byte count is refused.
        if (count % 2 != 0)
            return false;
        out.assign(count / 2, u'\0');
        // Copied with memcpy because the caller's bytes need not be aligned for 16-bit reads.
        // Without a mark they are taken in the machine's own byte order.
        if (!out.empty())
            std::memcpy(out.data(), bytes, count);
        // A mark that reads as 0xFFFE was written in the other byte order. On a little-endian
        // machine the bytes FE FF 00 41 read as 0xFFFE, 0x4100; the mark is removed and the swap
        // gives 0x0041, "A".
        if (external && !out.empty() && (out[0] == 0xFEFF || out[0] == 0xFFFE)) {
            bool swap = out[0] == 0xFFFE;
            out.erase(0, 1);
            if (swap)
                for (auto& u : out)
                    u = static_cast<char16_t>((u >> 8) | (u << 8));
        }
        return true;
    }
    default:
        return false;
    }
}

// Encodes whole characters of units into out[0, room): a character the encoding lacks becomes
// lossByte, or ends the conversion when lossByte is 0; the conversion also ends before the
// first character that does not fit. used receives the bytes written; returns the units
// converted.
size_t EncodeInto(char16_t const* units, size_t count, CFStringEncoding encoding, UInt8 lossByte, UInt8* out,
                  size_t room, size_t& used)
{
    used = 0;
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return text::EncodeUTF8(units, count, lossByte, reinterpret_cast<char*>(out), room, used);
    case kCFStringEncodingUnicode: {
        // An odd last byte of room stays unused. With 3 units and 5 bytes of room, fits is 2; if
        // the second and third units form a surrogate pair, it drops to 1.
        size_t fits = std::min(count, room / 2);
        if (fits < count && fits > 0 && U16_IS_LEAD(units[fits - 1]) && U16_IS_TRAIL(units[fits]))
            --fits; // a surrogate pair goes whole or not at all
        if (fits > 0)
            std::memcpy(out, units, fits * 2);
        used = fits * 2;
        return fits;
    }
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1: {
        // Units below the limit are stored as their low byte. Mac OS Roman does not use the limit:
        // above ASCII it goes through its own table.
        char16_t const limit = encoding == kCFStringEncodingASCII ? 0x80 : 0x100;
        size_t i = 0;
        size_t n = 0;
        for (; i < count && n < room; ++i) {
            char16_t const unit = units[i];
            uint8_t byte = static_cast<uint8_t>(unit);
            // The three encodings agree below 0x80, so those units skip the lookup. For Mac OS
            // Roman the call also replaces byte with the encoded value.
            bool const ok = unit < 0x80 || (encoding == kCFStringEncodingMacRoman
                                                ? text::UnicodeToMacRoman(unit, byte) == noErr
                                                : unit < limit);
            // With no loss byte the loop stops on the offending unit, so i tells the caller how
            // much was converted.
            if (!ok) {
                if (lossByte == 0)
                    break;
                byte = lossByte;
                // An "A", an emoji and a "B" are 4 units; with the loss byte "?" they become
                // "A?B", so used is 3 and the return value is 4. An unpaired surrogate takes a
                // loss byte of its own.
                if (U16_IS_LEAD(unit) && i + 1 < count && U16_IS_TRAIL(units[i + 1]))
                    ++i; // one loss byte for the whole character
            }
            out[n++] = byte;
        }
        used = n;
        return i;
    }
    // An unsupported encoding converts nothing: used stays 0, as set at the top.
    default:
        return 0;
    }
}

// Encodes one unit range of text without a limit on its size, as EncodeInto does.
size_t EncodeUnits(char16_t const* units, size_t count, CFStringEncoding encoding, UInt8 lossByte,
                   std::string& out)
{
    // Room for the worst case, then cut to what was used.
    size_t const width = encoding == kCFStringEncodingUTF8 ? 3 : encoding == kCFStringEncodingUnicode ? 2 : 1;
    // UTF-8 needs at most 3 bytes for one unit; a surrogate pair takes 4 bytes for its 2 units,
    // which is less than the 6 reserved. The room therefore never ends the conversion early, and a
    // short count means a character that could not be encoded.
    out.resize(count * width);
    size_t used = 0;
    size_t const done = EncodeInto(units, count, encoding, lossByte, reinterpret_cast<UInt8*>(out.data()), out.size(),
                                   used);
    out.resize(used);
    return done;
}

// The whole text in an 8-bit or Unicode encoding without substitution. Mac OS Roman is
// converted from the composed form, so that decomposed accents still convert.
bool EncodeExactly(__CFString const* s, CFStringEncoding encoding, std::string& out)
{
    if (encoding == kCFStringEncodingMacRoman) {
        std::u16string composed = text::ComposeNFC(std::u16string(s->Units()));
        // Compared with the composed length, not the original one: "e" followed by U+0301 is 2
        // units but composes to 1, which becomes one Mac OS Roman byte.
        return EncodeUnits(composed.data(), composed.size(), encoding, 0, out) == composed.size();
    }
    // Unknown encodings must be refused here. EncodeUnits would return 0 for them, and for an
    // empty string 0 equals its size, which would look like success.
    if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII &&
        encoding != kCFStringEncodingISOLatin1 && encoding != kCFStringEncodingUnicode)
        return false;
    std::u16string_view const units = s->Units();
    return EncodeUnits(units.data(), units.size(), encoding, 0, out) == units.size();
}

bool RangeIsValid(__CFString const* s, CFRange range)
{
    // The order matters: signs come first, so the casts are sound, then the location, so the
    // subtraction cannot wrap. Adding location and length could overflow instead. In a string of
    // 10 units, location 4 allows a length of up to 6, and location 10 allows only length 0.
    return s && range.location >= 0 && range.length >= 0 &&
           static_cast<size_t>(range.location) <= s->Units().size() &&
           static_cast<size_t>(range.length) <= s->Units().size() - static_cast<size_t>(range.location);
}

std::u16string FoldCase(std::u16string const& units)
{
    if (units.empty())
        return units;
    UErrorCode status = U_ZERO_ERROR;
    // The first call only measures, because folding can lengthen text: "ß" becomes "ss".
    int32_t needed = u_strFoldCase(nullptr, 0, units.data(), static_cast<int32_t>(units.size()),
                                   U_FOLD_CASE_DEFAULT, &status);
    std::u16string folded(static_cast<size_t>(needed), u'\0');
    // The measuring call leaves a buffer overflow error in status, and ICU functions do nothing
    // when they are entered with an error, so it must be reset. The buffer has no room for a
    // terminator; ICU reports that as a warning, which U_SUCCESS accepts.
    status = U_ZERO_ERROR;
    u_strFoldCase(folded.data(), needed, units.data(), static_cast<int32_t>(units.size()),
                  U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? folded : units;
}

enum class Mapping { Lower, Upper };

std::u16string MapCase(std::u16string const& units, Mapping mapping)
{
    if (units.empty())
        return units;
    // The empty locale name selects ICU's root rules, so results do not depend on the user's
    // language: "i" becomes "I" even on a Turkish system.
    auto map = [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return mapping == Mapping::Lower
                   ? u_strToLower(dest, capacity, units.data(), static_cast<int32_t>(units.size()), "", status)
                   : u_strToUpper(dest, capacity, units.data(), static_cast<int32_t>(units.size()), "", status);
    };
    // Measures, then maps, as FoldCase does, with the same reset of status in between.
    // Upper-casing "ß" gives "SS", so the length can change. If ICU fails, the text comes back as
    // it was.
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = map(nullptr, 0, &status);
    std::u16string mapped(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    map(mapped.data(), needed, &status);
    return U_SUCCESS(status) ? mapped : units;
}

// The gate for the editing functions: null, another CF type and an immutable string all give null,
// and those functions then do nothing.
__CFString* MutableOf(CFMutableStringRef s)
{
    return s && s->typeID == platform::cf::kStringTypeID && s->mutableString ? s : nullptr;
}

// A new immutable string of the UTF-16 that DecodeBytes gives for bytes, or null. ASCII (a
// name, a key) is widened straight into the string; other text goes through room reused by
// the thread.
CFStringRef DecodedString(UInt8 const* bytes, size_t count, CFStringEncoding encoding, bool external)
{
    // UTF-16 is left out because its bytes are not characters: the bytes 41 42 are two ASCII
    // letters but a single UTF-16 unit.
    bool const asciiCompatible = encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingMacRoman ||
                                 encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingISOLatin1;
    if (asciiCompatible && text::IsASCII(std::string_view(reinterpret_cast<char const*>(bytes), count))) {
        __CFString* string = __CFString::MakeImmutable(count);
        if (string != nullptr)
            std::copy(bytes, bytes + count, string->Writable());
        return string;
    }
    // Keeps its capacity between calls on the same thread, which saves an allocation. It also
    // keeps the old text, so a successful DecodeBytes must replace the contents and never append
    // to them.
    thread_local std::u16string units;
    if (!DecodeBytes(bytes, count, encoding, external, units))
        return nullptr;
    return platform::cf::MakeString(units);
}

} // namespace

namespace platform::cf {
// Copies the units, so the view need only last for the call; that is what lets DecodedString pass
// its reused buffer.
CFStringRef MakeString(std::u16string_view units)
{
    __CFString* string = __CFString::MakeImmutable(units.size());
    if (string != nullptr)
        std::copy(units.begin(), units.end(), string->Writable());
    return string;
}

CFStringRef MakeConstantString(char16_t const* text)
{
    CFStringRef s = MakeString(text);
    // Constants sit in static variables and are handed out without a retain. The huge count keeps
    // a stray release from freeing a string that later calls still return.
    MakeImmortal(AsObject(s));
    return s;
}

bool UTF8Of(CFTypeRef s, std::string& out)
{
    auto const* str = StringOf(s);
    if (str == nullptr)
        return false;
    std::u16string_view const units = str->Units();
    // With loss byte 0 the encoder stops at a unit it cannot encode, such as an unpaired
    // surrogate, and then fewer units are converted than the string has. Callers must not rely on
    // out after false.
    return text::EncodeUTF8(units.data(), units.size(), 0, out) == units.size();
}
} // namespace platform::cf

CFTypeID CFStringGetTypeID(void)
{
    return platform::cf::kStringTypeID;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, UInt8 const* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    // Null bytes are accepted with a count of 0, which gives an empty string.
    if (numBytes < 0 || (bytes == nullptr && numBytes > 0))
        return nullptr;
    return DecodedString(bytes, static_cast<size_t>(numBytes), encoding, isExternalRepresentation);
}

// The units are not checked, so a string may hold an unpaired surrogate. That is why later
// conversions to UTF-8 can fail.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, UniChar const* chars, CFIndex numChars)
{
    if (numChars < 0 || (chars == nullptr && numChars > 0))
        return nullptr;
    return platform::cf::MakeString(
        std::u16string_view(reinterpret_cast<char16_t const*>(chars), static_cast<size_t>(numChars)));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, char const* cStr, CFStringEncoding encoding)
{
    if (cStr == nullptr)
        return nullptr;
    // The text ends at the first zero byte, so this suits 8-bit encodings; UTF-16 text of plain
    // letters would be cut after its first byte or so. The text is not treated as external, so a
    // leading UTF-8 mark stays in the string.
    return CFStringCreateWithBytes(alloc, reinterpret_cast<UInt8 const*>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr, CFStringEncoding encoding)
{
    if (pStr == nullptr)
        return nullptr;
    // The first byte is the length, 0 to 255, and the text follows without a terminator: the bytes
    // 3, a, b, c give "abc".
    return CFStringCreateWithBytes(alloc, pStr + 1, pStr[0], encoding, false);
}

// Makes a separate immutable string, not another reference, so later changes to a mutable original
// do not show in the copy.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString)
{
    auto const* s = StringOf(theString);
    return s ? platform::cf::MakeString(s->Units()) : nullptr;
}

// The length limit is ignored: the string starts empty and grows as needed.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    return __CFString::MakeMutable(std::u16string());
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString)
{
    auto const* s = StringOf(theString);
    return s ? __CFString::MakeMutable(std::u16string(s->Units())) : nullptr;
}

// Counts UTF-16 units, not characters: an emoji outside the BMP counts as 2. Indexes and ranges in
// the other calls use the same units.
CFIndex CFStringGetLength(CFStringRef theString)
{
    auto const* s = StringOf(theString);
    return s ? static_cast<CFIndex>(s->Units().size()) : 0;
}

// 0 means a bad index or a null string, but it is also what a stored NUL gives; compare the index
// with the length to tell them apart.
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx)
{
    auto const* s = StringOf(theString);
    if (!s || idx < 0 || static_cast<size_t>(idx) >= s->Units().size())
        return 0;
    return s->Units()[static_cast<size_t>(idx)];
}

// The buffer must have room for range.length units, since its size is not passed. An invalid range
// writes nothing, so the buffer then keeps its old contents.
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer)
{
    auto const* s = StringOf(theString);
    if (!buffer || !RangeIsValid(s, range))
        return;
    if (range.length > 0)
        std::memcpy(buffer, s->Units().data() + range.location, static_cast<size_t>(range.length) * 2);
}

// The pointer leads into the string's own storage. It must not be used after the string is freed
// or, for a mutable string, changed. Use CFStringGetLength for the end, since the text itself may
// hold NULs.
UniChar const* CFStringGetCharactersPtr(CFStringRef theString)
{
    auto const* s = StringOf(theString);
    return s ? reinterpret_cast<UniChar const*>(s->Units().data()) : nullptr;
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen)
{
    if (usedBufLen)
        *usedBufLen = 0;
    auto const* s = StringOf(theString);
    if (!RangeIsValid(s, range) || maxBufLen < 0)
        return 0;
    char16_t const* units = s->Units().data() + range.location;
    size_t const count = static_cast<size_t>(range.length);
    // Only UTF-16 gets a byte-order mark; external UTF-8 is written without one.
    size_t const markSize = isExternalRepresentation && encoding == kCFStringEncodingUnicode ? 2 : 0;
    size_t used = 0;
    size_t done;
    if (!buffer) {
        // Only the size is asked for: the whole range counts.
        std::string bytes;
        // maxBufLen plays no part here beyond the check for a negative value. A character that
        // cannot be encoded still ends the count when lossByte is 0.
        done = EncodeUnits(units, count, encoding, lossByte, bytes);
        used = bytes.size();
    } else {
        // Straight into the buffer, whole characters only, so a short buffer receives those that fit.
        size_t const room = static_cast<size_t>(maxBufLen);
        if (room < markSize)
            return 0; // not even the byte-order mark fits
        if (markSize > 0) {
            // Written in the machine's byte order, like the units that follow, so a reader can
            // tell the order from it.
            char16_t const mark = 0xFEFF;
            std::memcpy(buffer, &mark, markSize);
        }
        // External UTF-16 of 3 BMP characters into 6 bytes: the mark takes 2, the remaining 4 hold
        // two units, so used is 4, usedBufLen receives 6 and the call returns 2.
        done = EncodeInto(units, count, encoding, lossByte, buffer + markSize, room - markSize, used);
    }
    if (usedBufLen)
        *usedBufLen = static_cast<CFIndex>(markSize + used);
    // The result counts source units while usedBufLen counts bytes, mark included. A caller with a
    // small buffer moves its range on by the result and calls again.
    return static_cast<CFIndex>(done);
}

// An upper bound for length UTF-16 units, with no room for a byte-order mark or a terminator. The
// divisions test for overflow before multiplying; a negative or too large length gives
// kCFNotFound.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return kCFNotFound;
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return length > LONG_MAX / 3 ? kCFNotFound : length * 3;
    case kCFStringEncodingUnicode:
        return length > LONG_MAX / 2 ? kCFNotFound : length * 2;
    default:
        return length;
    }
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    auto const* s = StringOf(theString);
    if (!s || !buffer || bufferSize < 1)
        return false;
    std::string bytes;
    // All or nothing: text that does not convert completely, or does not fit with its terminator,
    // leaves an empty C string and not a cut one. "abc" needs a bufferSize of 4.
    if (!EncodeExactly(s, encoding, bytes) || bytes.size() + 1 > static_cast<size_t>(bufferSize)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return true;
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    auto const* s = StringOf(theString);
    if (!s || !buffer || bufferSize < 1)
        return false;
    std::string bytes;
    // One length byte can count to 255, so longer text fails whatever the buffer size. The extra 1
    // is for that length byte. Failure leaves an empty Pascal string.
    if (!EncodeExactly(s, encoding, bytes) || bytes.size() > 255 ||
        bytes.size() + 1 > static_cast<size_t>(bufferSize)) {
        buffer[0] = 0;
        return false;
    }
    buffer[0] = static_cast<unsigned char>(bytes.size());
    if (!bytes.empty())
        std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}

CFStringEncoding CFStringGetSystemEncoding(void)
{
    return kCFStringEncodingMacRoman;
}

namespace {

bool IsAscii(std::u16string_view units)
{
    for (char16_t u : units)
        if (u >= 0x80)
            return false;
    return true;
}

char16_t FoldAscii(char16_t u)
{
    // Changes A to Z alone. That is enough for CompareAscii, which gets text that IsAscii has
    // already passed.
    return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + ('a' - 'A')) : u;
}

// ASCII text has no canonical variants and folds case letter by letter, so it compares
// without normalising or copying.
CFComparisonResult CompareAscii(std::u16string_view a, std::u16string_view b, bool caseInsensitive)
{
    size_t const common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        char16_t x = caseInsensitive ? FoldAscii(a[i]) : a[i];
        char16_t y = caseInsensitive ? FoldAscii(b[i]) : b[i];
        // The first difference decides: "Zebra" sorts before "apple" by code, since 0x5A is less
        // than 0x61, but after it when case is ignored and "z" meets "a".
        if (x != y)
            return x < y ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    // With no difference in the common part, the shorter string comes first: "app" before "apple".
    if (a.size() == b.size())
        return kCFCompareEqualTo;
    return a.size() < b.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

} // namespace

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags options)
{
    auto const* a = StringOf(theString1);
    auto const* b = StringOf(theString2);
    // Null or a reference that is not a string sorts before any string, and two such references
    // count as equal.
    if (!a || !b)
        return a ? kCFCompareGreaterThan : (b ? kCFCompareLessThan : kCFCompareEqualTo);

    bool const caseInsensitive = options & kCFCompareCaseInsensitive;
    // Both strings must be ASCII to take the short path. Folding and decomposition would give the
    // same order for such text, so the result does not depend on the path.
    if (IsAscii(a->Units()) && IsAscii(b->Units()))
        return CompareAscii(a->Units(), b->Units(), caseInsensitive);

    std::u16string left(a->Units());
    std::u16string right(b->Units());
    bool const nonliteral = options & kCFCompareNonliteral;
    // Decomposing makes "é" as one unit equal to "e" followed by U+0301. Without this option the
    // two spellings stay different.
    if (nonliteral) {
        left = text::DecomposeNFD(left);
        right = text::DecomposeNFD(right);
    }
    if (caseInsensitive) {
        left = FoldCase(left);
        right = FoldCase(right);
        // Folding can yield text that is no longer in decomposed form, so it is decomposed again
        // before the units are compared.
        if (nonliteral) {
            left = text::DecomposeNFD(left);
            right = text::DecomposeNFD(right);
        }
    }
    // Code point order, so that supplementary characters sort after the whole BMP.
    int32_t order = u_strCompare(left.data(), static_cast<int32_t>(left.size()), right.data(),
                                 static_cast<int32_t>(right.size()), true);
    // ICU promises only the sign of its result, so it is reduced to the three CF values.
    return order < 0 ? kCFCompareLessThan : (order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString)
{
    auto* s = MutableOf(theString);
    auto const* tail = StringOf(appendedString);
    if (s && tail)
        s->mutableUnits += std::u16string(tail->Units()); // a copy first: appending a string to itself
}

// The units are taken as they come, so a surrogate pair may be completed by two calls. A null
// pointer, a count of 0 or less, or an immutable string leaves the text unchanged.
void CFStringAppendCharacters(CFMutableStringRef theString, UniChar const* chars, CFIndex numChars)
{
    auto* s = MutableOf(theString);
    if (s && chars && numChars > 0)
        s->mutableUnits.append(reinterpret_cast<char16_t const*>(chars), static_cast<size_t>(numChars));
}

// The whole text is mapped at once, since the form of a letter can depend on its neighbours, as
// with the Greek final sigma.
void CFStringLowercase(CFMutableStringRef theString, void const*)
{
    if (auto* s = MutableOf(theString))
        s->mutableUnits = MapCase(s->mutableUnits, Mapping::Lower);
}

// The length may grow, so lengths and ranges taken before the call may no longer fit the text.
void CFStringUppercase(CFMutableStringRef theString, void const*)
{
    if (auto* s = MutableOf(theString))
        s->mutableUnits = MapCase(s->mutableUnits, Mapping::Upper);
}
