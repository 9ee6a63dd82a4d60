// The built-in coercions: text between Mac OS Roman, UTF-16 (host order) and UTF-8; numbers
// between the integer, floating-point and Boolean types and their decimal text; the
// four-character code types among themselves; records to other record types; any single
// descriptor to a one-item list; and the file forms (FileCoercion.cpp).
#include "events/Coercion.h"

#include "carbon/MacErrors.h"
#include "events/FileCoercion.h"
#include "events/ListLayout.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace platform::events {

namespace {

// Each step of a coercion answers errAECoercionFail when the value has no form in the target
// type, as the coercion as a whole does.

// ---- Text ----------------------------------------------------------------------------------

bool IsTextType(DescType type)
{
    // Styled text is not among these; CoerceBytes unpacks it separately.
    return type == typeChar || type == typeUnicodeText || type == typeUTF8Text;
}

// UTF-16 in host order, without a byte-order mark, is the form every text coercion passes through:
// DecodeText brings the source into it, and EncodeText or TextToNumber takes it from there.
[[nodiscard]] OSErr DecodeText(DescType type, ByteSpan bytes, std::u16string& out)
{
    switch (type) {
    case typeChar:
        out = text::DecodeMacRoman(bytes.data, bytes.size);
        return noErr;
    case typeUTF8Text:
        return text::DecodeUTF8(bytes.data, bytes.size, out) == noErr ? OSErr(noErr) : OSErr(errAECoercionFail);
    case typeUnicodeText: {
        // An odd byte count cannot be whole UTF-16 units.
        if (bytes.size % 2 != 0)
            return errAECoercionFail;
        out.resize(bytes.size / 2);
        // Copied rather than cast, as the bytes need not be aligned for char16_t. Empty text skips
        // the copy because its data pointer may be null.
        if (!out.empty())
            std::memcpy(&out[0], bytes.data, bytes.size);
        // A byte-order mark is not part of the text; a swapped one means the other byte order.
        if (!out.empty() && out[0] == 0xFEFF) {
            // On a little-endian machine the bytes FF FE 41 00 read as FEFF 0041 and leave "A"; FE
            // FF 00 41 read as FFFE 4100, and swapping each unit gives "A" again.
            out.erase(0, 1);
        } else if (!out.empty() && out[0] == 0xFFFE) {
            out.erase(0, 1);
            for (char16_t& unit : out)
                unit = char16_t((unit >> 8) | (unit << 8));
        }
        return noErr;
    }
    default:
        return errAECoercionFail;
    }
}

[[nodiscard]] OSErr EncodeText(std::u16string const& text, DescType type, std::string& out)
{
    switch (type) {
    case typeChar:
        // Mac Roman has accented letters as single characters, so "e" followed by a combining
        // acute accent must first be composed into "é" to have a byte of its own.
        return text::EncodeMacRoman(text::ComposeNFC(text), out) == noErr ? OSErr(noErr) : OSErr(errAECoercionFail);
    case typeUTF8Text:
        out.clear();
        // Success means that the whole text was taken; a smaller result fails the coercion instead
        // of passing on a shortened text.
        return text::EncodeUTF8(text.data(), text.size(), 0, out) == text.size() ? OSErr(noErr)
                                                                                 : OSErr(errAECoercionFail);
    case typeUnicodeText:
        // Host order, and no byte-order mark is added.
        out.assign(reinterpret_cast<char const*>(text.data()), text.size() * 2);
        return noErr;
    default:
        return errAECoercionFail;
    }
}

// ---- Numbers -------------------------------------------------------------------------------

struct Number {
    // Tells which of the two values below counts; the other one is not to be read.
    bool isFloat = false;
    // Wide enough for the full range of both SInt64 and UInt64, so decoding loses nothing and the
    // range check can wait until StoreInteger knows the target.
    __int128 integer = 0;
    double real = 0;
};

// typeTrue and typeFalse count as numbers here, which suits them as sources; CoerceBytes excludes
// them as targets.
bool IsNumberType(DescType type)
{
    switch (type) {
    case typeSInt16:
    case typeUInt16:
    case typeSInt32:
    case typeUInt32:
    case typeSInt64:
    case typeUInt64:
    case typeIEEE32BitFloatingPoint:
    case typeIEEE64BitFloatingPoint:
    case typeBoolean:
    case typeTrue:
    case typeFalse:
        return true;
    default:
        return false;
    }
}

// The size must match exactly, so two bytes labelled typeSInt32 fail rather than being extended.
// memcpy is used because the data may be unaligned.
template <typename T> [[nodiscard]] OSErr Load(ByteSpan bytes, T& value)
{
    if (bytes.size != sizeof(T))
        return errAECoercionFail;
    std::memcpy(&value, bytes.data, sizeof(T));
    return noErr;
}

// Widening from T keeps the sign: the bytes FF FF become -1 as int16_t and 65535 as uint16_t.
template <typename T> [[nodiscard]] OSErr LoadInteger(ByteSpan bytes, Number& n)
{
    T v;
    if (OSErr err = Load(bytes, v))
        return err;
    n.integer = v;
    return noErr;
}

[[nodiscard]] OSErr DecodeNumber(DescType type, ByteSpan bytes, Number& n)
{
    switch (type) {
    case typeSInt16: return LoadInteger<int16_t>(bytes, n);
    case typeUInt16: return LoadInteger<uint16_t>(bytes, n);
    case typeSInt32: return LoadInteger<int32_t>(bytes, n);
    case typeUInt32: return LoadInteger<uint32_t>(bytes, n);
    case typeSInt64: return LoadInteger<int64_t>(bytes, n);
    case typeUInt64: return LoadInteger<uint64_t>(bytes, n);
    case typeIEEE32BitFloatingPoint: {
        float v;
        if (OSErr err = Load(bytes, v))
            return err;
        n.isFloat = true;
        n.real = v;
        return noErr;
    }
    case typeIEEE64BitFloatingPoint:
        n.isFloat = true;
        return Load(bytes, n.real);
    case typeBoolean: {
        uint8_t v;
        if (OSErr err = Load(bytes, v))
            return err;
        // Any nonzero byte becomes 1, so a Boolean stored as FF turns into the number 1 and the
        // text "1".
        n.integer = v != 0;
        return noErr;
    }
    // For these two the type itself is the value; the bytes are not looked at.
    case typeTrue:
        n.integer = 1;
        return noErr;
    case typeFalse:
        n.integer = 0;
        return noErr;
    default:
        return errAECoercionFail;
    }
}

// A floating-point value as an integer: rounded to the nearest, halves away from zero. Values
// beyond ±2^64 and non-finite values have no integer form.
[[nodiscard]] OSErr RealToInteger(double real, __int128& out)
{
    // Both this test and the range test must precede the cast, which is undefined for NaN,
    // infinities and values the integer type cannot hold.
    if (!std::isfinite(real))
        return errAECoercionFail;
    double rounded = std::round(real);
    // The constant is 2^64, which a double holds exactly. This bound only keeps the cast valid;
    // StoreInteger applies the target's own range.
    if (std::fabs(rounded) >= 18446744073709551616.0)
        return errAECoercionFail;
    out = static_cast<__int128>(rounded);
    return noErr;
}

// Out-of-range values fail and never wrap: 70000 does not fit SInt16, nor -1 UInt32. Both limits
// are widened to __int128 so that signed and unsigned targets compare alike.
template <typename T> [[nodiscard]] OSErr StoreInteger(__int128 value, std::string& out)
{
    if (value < static_cast<__int128>(std::numeric_limits<T>::min()) ||
        value > static_cast<__int128>(std::numeric_limits<T>::max()))
        return errAECoercionFail;
    T v = static_cast<T>(value);
    out.assign(reinterpret_cast<char const*>(&v), sizeof v);
    return noErr;
}

[[nodiscard]] OSErr EncodeNumber(Number const& n, DescType type, std::string& out)
{
    if (type == typeIEEE64BitFloatingPoint || type == typeIEEE32BitFloatingPoint) {
        // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
        double real = n.isFloat ? n.real : static_cast<double>(n.integer);
        if (type == typeIEEE64BitFloatingPoint) {
            out.assign(reinterpret_cast<char const*>(&real), sizeof real);
            return noErr;
        }
        // A finite value too large for a float, such as 1e39, fails instead of turning into
        // infinity. Infinities and NaN pass through, since the single format has them too.
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max())
            return errAECoercionFail;
        float single = static_cast<float>(real);
        out.assign(reinterpret_cast<char const*>(&single), sizeof single);
        return noErr;
    }
    __int128 value = n.integer;
    if (n.isFloat) {
        // Rounding comes before the range check, so 2.5 is stored as 3 and -2.5 as -3.
        if (OSErr err = RealToInteger(n.real, value))
            return err;
    }
    switch (type) {
    case typeSInt16: return StoreInteger<int16_t>(value, out);
    case typeUInt16: return StoreInteger<uint16_t>(value, out);
    case typeSInt32: return StoreInteger<int32_t>(value, out);
    case typeUInt32: return StoreInteger<uint32_t>(value, out);
    case typeSInt64: return StoreInteger<int64_t>(value, out);
    case typeUInt64: return StoreInteger<uint64_t>(value, out);
    case typeBoolean:
        // Stricter than decoding: only 0 and 1 have a Boolean form, so the number 2 fails. A real
        // is already rounded by now, so 0.4 gives false.
        if (value != 0 && value != 1)
            return errAECoercionFail;
        out.assign(1, char(value));
        return noErr;
    default:
        return errAECoercionFail;
    }
}

std::string IntegerText(__int128 value)
{
    bool negative = value < 0;
    // Negated as unsigned, because the most negative __int128 has no positive counterpart and
    // negating it as signed would overflow.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string digits;
    // The lowest digit comes first, so each goes in front: -120 builds "0", "20", "120" and then
    // gets its sign. The loop runs at least once so that zero gives "0".
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
}

[[nodiscard]] OSErr NumberToText(Number const& n, std::u16string& text)
{
    std::string ascii;
    if (n.isFloat) {
        if (!std::isfinite(n.real))
            return errAECoercionFail;
        char buffer[64];
        // Without a format to_chars writes the shortest text that reads back as the same double,
        // independent of the locale: 0.1 gives "0.1", 2.0 gives "2". A 32-bit source was widened
        // first, so its 0.1 gives "0.10000000149011612".
        auto result = std::to_chars(buffer, buffer + sizeof buffer, n.real);
        if (result.ec != std::errc())
            return errAECoercionFail;
        ascii.assign(buffer, result.ptr);
    } else {
        ascii = IntegerText(n.integer);
    }
    text.assign(ascii.begin(), ascii.end());
    return noErr;
}

// Decimal text, with optional surrounding spaces and sign: an integer, or else a
// floating-point number ("2.5", "1e3").
[[nodiscard]] OSErr TextToNumber(std::u16string const& text, Number& n)
{
    // Only spaces and tabs are trimmed; a line break at either end makes the coercion fail further
    // down.
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::string ascii;
    for (size_t i = begin; i < end; ++i) {
        // Checked before narrowing to char, which would keep the low byte alone: the letter U+0131
        // would pass for the digit "1" (0x31).
        if (text[i] > 0x7F)
            return errAECoercionFail;
        ascii += char(text[i]);
    }
    if (ascii.empty())
        return errAECoercionFail;
    size_t pos = 0;
    bool negative = false;
    // The sign is taken off here because from_chars accepts no leading plus.
    if (ascii[0] == '+' || ascii[0] == '-') {
        negative = ascii[0] == '-';
        pos = 1;
    }
    if (pos == ascii.size())
        return errAECoercionFail;
    bool allDigits = ascii.find_first_not_of("0123456789", pos) == std::string::npos;
    // Twenty digits cover the largest UInt64, 18446744073709551615, and cannot overflow __int128.
    // Longer runs of digits are read as floating point below, with a double's precision.
    if (allDigits && ascii.size() - pos <= 20) {
        __int128 value = 0;
        for (size_t i = pos; i < ascii.size(); ++i)
            value = value * 10 + (ascii[i] - '0');
        n.isFloat = false;
        n.integer = negative ? -value : value;
        return noErr;
    }
    double real = 0;
    auto result = std::from_chars(ascii.data() + pos, ascii.data() + ascii.size(), real);
    // The number must reach the end of the text: "2.5x" stops at the "x" and fails.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return errAECoercionFail;
    n.isFloat = true;
    n.real = negative ? -real : real;
    return noErr;
}

// ---- Four-character codes ------------------------------------------------------------------

bool IsCodeType(DescType type)
{
    return type == typeType || type == typeEnumerated || type == typeKeyword;
}

// ---- Helpers -------------------------------------------------------------------------------

[[nodiscard]] OSErr FromString(DescType type, std::string const& bytes, AEDesc* result)
{
    return MakeDesc(type, bytes.data(), bytes.size(), result);
}

// Judged by the list header in the bytes, not by the descriptor type, so a record that carries
// another type is recognized as well.
bool IsRecordData(ByteSpan bytes)
{
    ListHeader header;
    return ParseListHeader(bytes, header) == noErr && header.kind == ListKind::Record;
}

[[nodiscard]] OSErr OneItemList(DescType from, ByteSpan bytes, AEDesc* result)
{
    if (OSErr err = MakeEmptyList(ListKind::List, typeAEList, result))
        return err;
    if (from == typeNull && bytes.size == 0)
        return noErr; // the null descriptor is an empty list
    ListAccess list;
    OSErr err = list.Open(result);
    if (err == noErr)
        err = list.Append(0, from, 0, bytes.data, bytes.size);
    // The list was already made in result, so a failure must dispose of it or the caller would
    // receive a half-built one.
    if (err != noErr)
        DisposeOwnDesc(result);
    return err;
}

// The text of styled text: its "ktxt" parameter.
[[nodiscard]] OSErr StyledTextToText(ByteSpan bytes, DescType to, AEDesc* result)
{
    AEDesc record, plain;
    // The bytes are laid out as a record but carry the styled text type; a temporary copy labelled
    // typeAERecord lets AEGetParamDesc look inside.
    if (!IsRecordData(bytes) || MakeDesc(typeAERecord, bytes.data, bytes.size, &record) != noErr)
        return errAECoercionFail;
    OSErr err = AEGetParamDesc(&record, keyAEText, typeWildCard, &plain);
    DisposeOwnDesc(&record);
    // Besides refusing other data, this keeps the CoerceBytes call below from coming back here:
    // its source is then one of the plain text types.
    if (err != noErr || !IsTextType(plain.descriptorType)) {
        DisposeOwnDesc(&plain);
        return errAECoercionFail;
    }
    ByteSpan text;
    err = DataOf(plain, text);
    if (err == noErr)
        err = CoerceBytes(plain.descriptorType, text, to, result);
    // Disposed only after the coercion, since the span passed to it may point at this descriptor's
    // data.
    DisposeOwnDesc(&plain);
    return err;
}

} // namespace

// The order of the cases matters: same type and wildcard first, then lists and records, styled
// text, plain text, numbers, codes and finally file forms. Text and number sources return from
// their own branch when the target is text or a number, and otherwise fall through to the later
// cases.
OSErr CoerceBytes(DescType from, ByteSpan bytes, DescType to, AEDesc* result)
{
    SetNull(result);
    // The bytes are not decoded here, so a byte-order mark or an odd length stays as it was. A
    // wildcard target keeps the source type.
    if (to == from || to == typeWildCard)
        return MakeDesc(from, bytes.data, bytes.size, result);

    // Lists and records are refused rather than wrapped; a source that is already typeAEList was
    // answered above.
    if (to == typeAEList)
        return IsListType(from) || IsRecordData(bytes) ? OSErr(errAECoercionFail) : OneItemList(from, bytes, result);

    // A record may take any type that is no scalar type (object specifiers and the like), and
    // such a record may become a plain record again.
    bool fromRecord = from == typeAERecord || (!IsScalarType(from) && !IsListType(from) && IsRecordData(bytes));
    // The data is tested again because a typeAERecord source was accepted above by its type alone.
    // Only the type changes; the bytes are passed on as they are.
    if (fromRecord && (to == typeAERecord || (!IsScalarType(to) && !IsListType(to))) && IsRecordData(bytes))
        return MakeDesc(to, bytes.data, bytes.size, result);

    if (from == typeStyledText && IsTextType(to))
        return StyledTextToText(bytes, to, result);

    if (IsTextType(from)) {
        std::u16string text;
        if (OSErr err = DecodeText(from, bytes, text))
            return err;
        std::string out;
        if (IsTextType(to)) {
            OSErr err = EncodeText(text, to, out);
            return err == noErr ? FromString(to, out, result) : err;
        }
        Number n;
        // typeTrue and typeFalse are left out as EncodeNumber has no form for them. The text "2.5"
        // to SInt32 is read as a real and stored as 3; "70000" to SInt16 parses but fails in
        // StoreInteger.
        if (IsNumberType(to) && to != typeTrue && to != typeFalse) {
            OSErr err = TextToNumber(text, n);
            if (err == noErr)
                err = EncodeNumber(n, to, out);
            return err == noErr ? FromString(to, out, result) : err;
        }
    }

    if (IsNumberType(from)) {
        Number n;
        // Malformed number data ends the coercion here, whatever the target, so the file forms are
        // not tried for it.
        if (OSErr err = DecodeNumber(from, bytes, n))
            return err;
        std::string out;
        if (IsTextType(to)) {
            std::u16string text;
            OSErr err = NumberToText(n, text);
            if (err == noErr)
                err = EncodeText(text, to, out);
            return err == noErr ? FromString(to, out, result) : err;
        }
        if (IsNumberType(to) && to != typeTrue && to != typeFalse) {
            OSErr err = EncodeNumber(n, to, out);
            return err == noErr ? FromString(to, out, result) : err;
        }
    }

    // A code is exactly four bytes, and only its type label changes.
    if (IsCodeType(from) && IsCodeType(to))
        return bytes.size == 4 ? MakeDesc(to, bytes.data, bytes.size, result) : OSErr(errAECoercionFail);

    bool handled = false;
    OSErr err = CoerceFileForms(from, bytes, to, result, handled);
    // An error from CoerceFileForms is passed on only if it took the pair of types as its own;
    // otherwise no coercion exists for them.
    return handled ? err : OSErr(errAECoercionFail);
}

} // namespace platform::events

using namespace platform::events;

OSErr AECoerceDesc(AEDesc const* theAEDesc, DescType toType, AEDesc* result)
{
    if (theAEDesc == nullptr || result == nullptr)
        return paramErr;
    AEDesc source = *theAEDesc; // result may be the source itself
    SetNull(result);
    ByteSpan bytes;
    if (OSErr err = DataOf(source, bytes))
        return err;
    return CoerceBytes(source.descriptorType, bytes, toType, result);
}

OSErr AECoercePtr(DescType typeCode, void const* dataPtr, Size dataSize, DescType toType, AEDesc* result)
{
    if (result == nullptr)
        return paramErr;
    // Cleared before the remaining checks, so a bad size or pointer still leaves the caller a null
    // descriptor.
    SetNull(result);
    // A negative size must be caught before the cast to size_t, which would make it huge. A null
    // pointer is fine with size zero, as for typeNull or typeTrue.
    if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr))
        return paramErr;
    return CoerceBytes(typeCode, ByteSpan{static_cast<uint8_t const*>(dataPtr), size_t(dataSize)}, toType, result);
}
