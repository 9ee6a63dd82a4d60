/*
 * Converts text between UTF-8, UTF-16 and UTF-32, one code point at a time. The converters work on
 * local copies of the caller's two positions and write both back however they end, so the caller
 * can tell how much was read and written. On a stop, the source is left at the first character not
 * converted, and the target holds only whole characters. Strict mode ends at a bad surrogate or an
 * out-of-range value, where lenient mode carries on; malformed UTF-8 ends the conversion in both
 * modes.
 */
#include "framework/core/ConvertUTF.h"

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegal = 0x10FFFF;
constexpr UTF32 kHighStart = 0xD800, kHighEnd = 0xDBFF;
constexpr UTF32 kLowStart = 0xDC00, kLowEnd = 0xDFFF;

bool IsHigh(UTF32 c) { return c >= kHighStart && c <= kHighEnd; }
bool IsLow(UTF32 c) { return c >= kLowStart && c <= kLowEnd; }
bool IsSurrogate(UTF32 c) { return c >= kHighStart && c <= kLowEnd; }

UTF32 Combine(UTF32 high, UTF32 low)
{
    // Each half carries ten bits: D83D and DE00 give 0x3D << 10 plus 0x200, and adding 0x10000
    // makes 0x1F600.
    return ((high - kHighStart) << 10) + (low - kLowStart) + 0x10000;
}

// Number of continuation bytes announced by a lead byte (4 and 5 for the obsolete forms,
// which isLegalUTF8 rejects).
int TrailingBytes(UTF8 lead)
{
    // This includes the continuation bytes 0x80 to 0xBF. They count as sequences of length 1,
    // which isLegalUTF8 then rejects.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

int UTF8Width(UTF32 c)
{
    // The limits are what 7, 11 and 16 payload bits can hold. A lone surrogate falls in the
    // three-byte range.
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

// Writes c (at most 0x1FFFFF) as width bytes; the caller has checked the room.
void WriteUTF8(UTF32 c, int width, UTF8*& target)
{
    static constexpr UTF8 kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    // Filled from the last byte back, because the lowest six bits go last. For 0x20AC with width 3
    // this writes AC, then 82, and the lead becomes E2.
    for (int i = width - 1; i > 0; --i) {
        target[i] = static_cast<UTF8>((c & 0x3F) | 0x80);
        c >>= 6;
    }
    target[0] = static_cast<UTF8>(c | kLeadMarks[width]);
    target += width;
}

// Decodes one well-formed sequence of length bytes.
UTF32 ReadUTF8(UTF8 const* source, int length)
{
    // Indexed by length, the mask strips the length mark from the lead byte. C3 A9 gives 3, then 3
    // << 6 | 0x29, which is 0xE9.
    static constexpr UTF8 kLeadMasks[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    UTF32 c = source[0] & kLeadMasks[length];
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (source[i] & 0x3F);
    return c;
}

// Reads one UTF-8 character for the UTF-8 readers. Returns conversionOK with c and its length,
// or the result that ends the conversion.
ConversionResult NextUTF8(UTF8 const* source, UTF8 const* sourceEnd, UTF32& c, int& length)
{
    length = TrailingBytes(*source) + 1;
    // A sequence cut off by the end of input is reported as exhausted, so the caller may retry
    // with more bytes. A lead announcing five or six bytes can never become legal, so it is
    // illegal at once.
    if (length > sourceEnd - source)
        return length > 4 ? sourceIllegal : sourceExhausted;
    // Must come before ReadUTF8, whose mask table covers lengths up to 4 only.
    if (!isLegalUTF8(const_cast<UTF8*>(source), length))
        return sourceIllegal;
    c = ReadUTF8(source, length);
    return conversionOK;
}

// Checks a decoded code point for the UTF-16 and UTF-32 writers: surrogates and values
// beyond the Unicode range are illegal in strict mode and replaced in lenient mode.
bool AcceptCodePoint(UTF32& c, ConversionFlags flags)
{
    if (IsSurrogate(c) || c > kMaxLegal) {
        if (flags == strictConversion)
            return false;
        // Only the caller's decoded value is replaced; the source text is not touched.
        c = kReplacementChar;
    }
    return true;
}

// Writes c as one or two UTF-16 units; false when they do not fit.
bool WriteUTF16(UTF32 c, UTF16*& target, UTF16 const* targetEnd)
{
    if (c <= 0xFFFF) {
        if (targetEnd - target < 1)
            return false;
        *target++ = static_cast<UTF16>(c);
        return true;
    }
    // Tested before either half is written, so a pair is never split at the end of the target.
    if (targetEnd - target < 2)
        return false;
    // Leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600, which splits into 0x3D and 0x200
    // and is written as D83D DE00.
    c -= 0x10000;
    *target++ = static_cast<UTF16>((c >> 10) + kHighStart);
    *target++ = static_cast<UTF16>((c & 0x3FF) + kLowStart);
    return true;
}

// Reads one UTF-16 character. A high surrogate followed by a low one is a pair; a high
// surrogate that is the last unit stands for itself in both modes; any other unpaired half is
// illegal in strict mode and stands for itself in lenient mode.
bool NextUTF16(UTF16 const*& source, UTF16 const* sourceEnd, ConversionFlags flags, UTF32& c)
{
    c = *source;
    if (IsHigh(c) && sourceEnd - source > 1) {
        UTF32 next = source[1];
        if (IsLow(next)) {
            c = Combine(c, next);
            source += 2;
            return true;
        }
        // Returns without moving source, so the caller is left pointing at the offending unit.
        if (flags == strictConversion)
            return false;
    } else if (flags == strictConversion && IsLow(c)) {
        return false;
    }
    // A single unit is consumed, so whatever followed an unpaired high surrogate is read afresh as
    // the next character.
    source += 1;
    return true;
}

} // namespace

bool isLegalUTF8(UTF8* source, int length)
{
    if (source == nullptr || length < 1 || length > 4)
        return false;
    UTF8 lead = source[0];
    // Also rejects leads that announce five or six bytes, since length is at most 4 here.
    if (length != TrailingBytes(lead) + 1)
        return false;
    if (length == 1)
        return lead < 0x80;
    // C0 and C1 could only begin overlong forms of values below 0x80, and leads above F4 would
    // exceed 0x10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return false;
    UTF8 second = source[1];
    // The normal continuation range, which the four leads below narrow for the second byte only.
    // For E0, a second byte under A0 would encode a value below 0x800.
    UTF8 low = 0x80, high = 0xBF;
    switch (lead) {
    case 0xE0: low = 0xA0; break;  // no overlong three-byte forms
    case 0xED: high = 0x9F; break; // no surrogates
    case 0xF0: low = 0x90; break;  // no overlong four-byte forms
    case 0xF4: high = 0x8F; break; // nothing beyond U+10FFFF
    default: break;
    }
    if (second < low || second > high)
        return false;
    for (int i = 2; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    return true;
}

bool isLegalUTF8Sequence(UTF8* source, UTF8* sourceEnd)
{
    if (source == nullptr || sourceEnd <= source)
        return false;
    // The length comes from the lead byte, so only the first character is checked and any bytes
    // after it are ignored.
    int length = TrailingBytes(*source) + 1;
    if (length > sourceEnd - source)
        return false;
    return isLegalUTF8(source, length);
}

ConversionResult ConvertUTF16toUTF8(UTF16** sourceStart, UTF16 const* sourceEnd, UTF8** targetStart,
                                    UTF8 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF16 const* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        // Kept because NextUTF16 moves source before the room in the target is known.
        UTF16 const* start = source;
        UTF32 c;
        if (!NextUTF16(source, sourceEnd, flags, c)) {
            result = sourceIllegal;
            break;
        }
        int width = UTF8Width(c);
        if (targetEnd - target < width) {
            // Steps back over the character just read, one unit or two, so that a call with a new
            // target converts it again.
            source = start;
            result = targetExhausted;
            break;
        }
        WriteUTF8(c, width, target);
    }
    *sourceStart = const_cast<UTF16*>(source);
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF32(UTF16** sourceStart, UTF16 const* sourceEnd, UTF32** targetStart,
                                     UTF32 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF16 const* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        UTF16 const* start = source;
        UTF32 c;
        if (!NextUTF16(source, sourceEnd, flags, c)) {
            result = sourceIllegal;
            break;
        }
        // One slot is enough for any code point, so no width is needed here.
        if (target >= targetEnd) {
            source = start;
            result = targetExhausted;
            break;
        }
        *target++ = c;
    }
    *sourceStart = const_cast<UTF16*>(source);
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF16(UTF32** sourceStart, UTF32 const* sourceEnd, UTF16** targetStart,
                                     UTF16 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF32 const* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        // A copy, so a lenient replacement does not alter the caller's array. Source moves only
        // after a successful write and needs no stepping back.
        UTF32 c = *source;
        if (!AcceptCodePoint(c, flags)) {
            result = sourceIllegal;
            break;
        }
        if (!WriteUTF16(c, target, targetEnd)) {
            result = targetExhausted;
            break;
        }
        ++source;
    }
    *sourceStart = const_cast<UTF32*>(source);
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(UTF32** sourceStart, UTF32 const* sourceEnd, UTF8** targetStart,
                                    UTF8 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF32 const* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 c = *source;
        if (!AcceptCodePoint(c, flags)) {
            result = sourceIllegal;
            break;
        }
        // Measured after the check, because a replaced value takes the three bytes of 0xFFFD.
        int width = UTF8Width(c);
        if (targetEnd - target < width) {
            result = targetExhausted;
            break;
        }
        WriteUTF8(c, width, target);
        ++source;
    }
    *sourceStart = const_cast<UTF32*>(source);
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF16(UTF8** sourceStart, UTF8 const* sourceEnd, UTF16** targetStart,
                                    UTF16 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF8 const* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 c;
        int length;
        // Sets result for each character, so it is conversionOK again whenever the loop runs to
        // its end.
        result = NextUTF8(source, sourceEnd, c, length);
        if (result != conversionOK)
            break;
        // Sequences accepted by NextUTF8 cannot decode to a surrogate or a value above 0x10FFFF,
        // so they pass this check in both modes.
        if (!AcceptCodePoint(c, flags)) {
            result = sourceIllegal;
            break;
        }
        if (!WriteUTF16(c, target, targetEnd)) {
            result = targetExhausted;
            break;
        }
        // Skips the whole sequence, and only once its UTF-16 form has been written.
        source += length;
    }
    *sourceStart = const_cast<UTF8*>(source);
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(UTF8** sourceStart, UTF8 const* sourceEnd, UTF32** targetStart,
                                    UTF32 const* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    UTF8 const* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 c;
        int length;
        result = NextUTF8(source, sourceEnd, c, length);
        if (result != conversionOK)
            break;
        if (!AcceptCodePoint(c, flags)) {
            result = sourceIllegal;
            break;
        }
        // Source still points at the lead byte here, so the character is decoded again on the next
        // call.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        *target++ = c;
        source += length;
    }
    *sourceStart = const_cast<UTF8*>(source);
    *targetStart = target;
    return result;
}
