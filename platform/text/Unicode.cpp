#include "text/Unicode.h"

#include "carbon/MacErrors.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace platform::text {

OSErr DecodeUTF8(uint8_t const* bytes, size_t count, std::u16string& out)
{
    // No character takes fewer bytes than UTF-16 units, so count units are room enough.
    out.resize(count);
    char16_t* p = out.data();
    size_t i = 0;
    while (i < count) {
        if (bytes[i] < 0x80) {
            *p++ = static_cast<char16_t>(bytes[i++]);
            continue;
        }
        UChar32 c;
        int32_t pos = 0;
        int32_t rest = count - i > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count - i);
        U8_NEXT(bytes + i, pos, rest, c);
        if (c < 0) {
            out.resize(static_cast<size_t>(p - out.data())); // what decoded before the fault
            return kTextMalformedInputErr;
        }
        i += static_cast<size_t>(pos);
        if (c <= 0xFFFF) {
            *p++ = static_cast<char16_t>(c);
        } else {
            *p++ = static_cast<char16_t>(U16_LEAD(c));
            *p++ = static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return noErr;
}

// The loop follows DecodeUTF8 without storing anything. A change to what one accepts must be made
// in the other as well. Empty input is valid.
bool IsUTF8(uint8_t const* bytes, size_t count)
{
    size_t i = 0;
    while (i < count) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        int32_t pos = 0;
        int32_t rest = count - i > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count - i);
        U8_NEXT(bytes + i, pos, rest, c);
        if (c < 0)
            return false;
        i += static_cast<size_t>(pos);
    }
    return true;
}

namespace {

// What an unpaired surrogate becomes.
enum class Unpaired { LossByte, ReplacementCharacter };

// The one UTF-16 to UTF-8 encoder behind the conversions; unitAt(k) reads unit k. Whole
// characters go into out[0, room); it stops before one that does not fit, or at an unpaired
// surrogate that is to become a lossByte of 0. Returns the units converted.
template <class UnitAt>
size_t EncodeUnits(UnitAt const& unitAt, size_t count, Unpaired unpaired, uint8_t lossByte, char* out, size_t room,
                   size_t& used)
{
    char* p = out;
    size_t left = room;
    size_t i = 0;
    while (i < count) {
        // A run of ASCII, a byte a unit, as far as there is room.
        size_t const runStart = i;
        // Bounding the run by both the units and the room left means the loop needs no separate
        // room check for each byte.
        size_t const runEnd = i + std::min(count - i, left);
        for (; i < runEnd; ++i) {
            uint32_t const unit = unitAt(i);
            if (unit >= 0x80)
                break;
            p[i - runStart] = static_cast<char>(unit);
        }
        p += i - runStart;
        left -= i - runStart;
        if (i == count)
            break;
        uint32_t c = unitAt(i);
        // The run stops at an ASCII unit only when the room is used up, because a non-ASCII unit
        // is what ends it otherwise.
        if (c < 0x80)
            break; // no room for it
        size_t width = 1;
        if (U16_IS_SURROGATE(c)) {
            // The check of i + 1 keeps a lead surrogate at the very end from reading past the
            // input; it then counts as unpaired. The pair D83D DE00 combines to U+1F600.
            if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(unitAt(i + 1))) {
                c = U16_GET_SUPPLEMENTARY(c, unitAt(i + 1));
                width = 2;
            } else if (unpaired == Unpaired::ReplacementCharacter) {
                // The replacement character goes on to the three-byte branch below and comes out
                // as EF BF BD.
                c = 0xFFFD;
            } else {
                if (lossByte == 0 || left == 0)
                    break;
                *p++ = static_cast<char>(lossByte);
                --left;
                ++i;
                continue;
            }
        }
        // U+00E9 gives C3 A9: 0xC0 | 3, then 0x80 | 0x29. Each branch checks its room before
        // writing, so a character is never split.
        if (c < 0x800) {
            if (left < 2)
                break;
            p[0] = static_cast<char>(0xC0 | (c >> 6));
            p[1] = static_cast<char>(0x80 | (c & 0x3F));
            p += 2;
            left -= 2;
        } else if (c < 0x10000) {
            // U+20AC gives E2 82 AC.
            if (left < 3)
                break;
            p[0] = static_cast<char>(0xE0 | (c >> 12));
            p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            p[2] = static_cast<char>(0x80 | (c & 0x3F));
            p += 3;
            left -= 3;
        } else {
            // U+1F600 gives F0 9F 98 80.
            if (left < 4)
                break;
            p[0] = static_cast<char>(0xF0 | (c >> 18));
            p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            p[3] = static_cast<char>(0x80 | (c & 0x3F));
            p += 4;
            left -= 4;
        }
        // Reached only after the character is written, so on an early stop i still points at the
        // first unit not converted, and a caller can resume there.
        i += width;
    }
    used = static_cast<size_t>(p - out);
    return i;
}

} // namespace

size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, char* out, size_t room, size_t& used)
{
    return EncodeUnits([units](size_t k) { return units[k]; }, count, Unpaired::LossByte, lossByte, out, room, used);
}

size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, std::string& out)
{
    // Written into room for the worst case (three bytes a unit), then cut to what was used.
    out.resize(count * 3);
    // Three bytes a unit is enough because a surrogate pair needs four bytes for its two units.
    // Room therefore never ends the conversion here; a return below count means an unpaired
    // surrogate with a lossByte of 0.
    size_t used = 0;
    size_t const done = EncodeUTF8(units, count, lossByte, out.data(), out.size(), used);
    out.resize(used);
    return done;
}

size_t UTF8FromUTF16Bytes(uint8_t const* bytes, size_t size, char* out)
{
    // ASCII a unit a byte while it lasts (a title usually is ASCII throughout), then the
    // encoder for the rest.
    size_t const count = size / 2;
    size_t done = 0;
    for (; done < count; ++done) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * done, sizeof unit);
        if (unit >= 0x80)
            break;
        out[done] = static_cast<char>(unit);
    }
    if (done == count)
        return done;
    auto unitAt = [bytes, done](size_t k) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * (done + k), sizeof unit);
        return unit;
    };
    size_t used = 0;
    EncodeUnits(unitAt, count - done, Unpaired::ReplacementCharacter, 0, out + done,
                UTF8RoomForUTF16Bytes(size) - done, used);
    return done + used;
}

namespace {
std::u16string Normalize(icu::Normalizer2 const* normalizer, std::u16string const& text)
{
    // ICU returns a null instance when it cannot load its data, which is why the callers do not
    // look at their own status.
    if (normalizer == nullptr)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    // This constructor makes a read-only alias of text's buffer without copying it, so text must
    // outlive source.
    icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return text;
    // ICU functions return at once when status already holds a failure, so an error from the check
    // above must be cleared before normalizing.
    status = U_ZERO_ERROR;
    icu::UnicodeString result = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    return std::u16string(result.getBuffer(), static_cast<size_t>(result.length()));
}
} // namespace

std::u16string ComposeNFC(std::u16string const& text)
{
    UErrorCode status = U_ZERO_ERROR;
    return Normalize(icu::Normalizer2::getNFCInstance(status), text);
}

std::u16string DecomposeNFD(std::u16string const& text)
{
    UErrorCode status = U_ZERO_ERROR;
    return Normalize(icu::Normalizer2::getNFDInstance(status), text);
}

} // namespace platform::text
