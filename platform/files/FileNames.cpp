#include "files/FileNames.h"

#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstring>

namespace platform::files {

namespace {

// Bytes that are not UTF-8 become U+F780 to U+F7FF, a private-use block no real name uses.
constexpr char16_t kByteEscapeBase = 0xF700;
// An FSSpec's name is a Str63.
constexpr size_t kStr63Length = 63;
// A shortened name keeps an extension of up to 15 characters ("#ID" and a prefix need the rest).
constexpr size_t kMaxExtensionLength = 15;

bool IsByteEscape(char16_t unit)
{
    return unit >= kByteEscapeBase + 0x80 && unit <= kByteEscapeBase + 0xFF;
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 if none starts there.
size_t ValidSequenceAt(unsigned char const* bytes, size_t count, size_t i)
{
    unsigned char b = bytes[i];
    if (b < 0x80)
        return 1;
    size_t length;
    uint32_t minimum;
    uint32_t c;
    if ((b & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, c = b & 0x07;
    } else {
        return 0;
    }
    // The sequence would run past the end; i must be below count, or the subtraction would wrap.
    if (count - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    // Rejects overlong forms, values beyond Unicode and surrogates. C0 80 gives 0, below the
    // two-byte minimum 0x80, while E2 82 AC gives 0x20AC and passes.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace {
// UTF-8 decoded, each byte that is not part of a valid sequence given by badByte.
template <typename BadByte> std::u16string DecodeBytes(std::string_view bytes, BadByte badByte)
{
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    std::u16string name;
    if (text::DecodeUTF8(data, bytes.size(), name) == noErr)
        return name;
    name.clear();
    for (size_t i = 0; i < bytes.size();) {
        size_t length = ValidSequenceAt(data, bytes.size(), i);
        std::u16string piece;
        if (length == 0 || text::DecodeUTF8(data + i, length, piece) != noErr) {
            name.push_back(badByte(data[i]));
            ++i;
            continue;
        }
        name += piece;
        i += length;
    }
    return name;
}
} // namespace

std::u16string NameFromBytes(std::string const& bytes)
{
    return DecodeBytes(bytes, [](unsigned char byte) { return static_cast<char16_t>(kByteEscapeBase + byte); });
}

std::u16string DisplayNameFromBytes(std::string_view bytes)
{
    return DecodeBytes(bytes, [](unsigned char) { return u'\uFFFD'; });
}

// Gives the byte spellings a name may have on disk, raw bytes first. U+F7FF may stand for the byte
// FF or be a real character stored as EF 9F BF, so both are returned. The result is empty when
// neither spelling works.
std::vector<std::string> BytesFromName(std::u16string const& name)
{
    std::vector<std::string> spellings;
    std::string utf8;
    size_t converted = text::EncodeUTF8(name.data(), name.size(), 0, utf8);
    bool hasEscape = false;
    for (char16_t unit : name)
        hasEscape = hasEscape || IsByteEscape(unit);
    if (hasEscape) {
        std::u16string pieces;
        std::string raw;
        for (char16_t unit : name) {
            // The ordinary units gathered so far are encoded first, which keeps the bytes in the
            // name's order. The check below then refuses escapes that join into valid UTF-8:
            // U+F7C3 U+F7A9 would give C3 A9, which lists as "é".
            if (IsByteEscape(unit)) {
                std::string piece;
                text::EncodeUTF8(pieces.data(), pieces.size(), 0, piece);
                raw += piece;
                pieces.clear();
                raw.push_back(static_cast<char>(unit - kByteEscapeBase));
            } else {
                pieces.push_back(unit);
            }
        }
        std::string piece;
        text::EncodeUTF8(pieces.data(), pieces.size(), 0, piece);
        raw += piece;
        // Only a byte spelling that lists back as this very name stands for it.
        if (NameFromBytes(raw) == name)
            spellings.push_back(raw);
    }
    if (converted == name.size())
        spellings.push_back(utf8);
    return spellings;
}

bool IsValidItemName(std::string const& bytes)
{
    // The limit of 255 counts bytes, not characters.
    if (bytes.empty() || bytes == "." || bytes == ".." || bytes.size() > 255)
        return false;
    return bytes.find('/') == std::string::npos && bytes.find('\0') == std::string::npos;
}

std::u16string NameFromMacRoman(unsigned char const* bytes, size_t count)
{
    return text::DecodeMacRoman(bytes, count);
}

std::string ShortNameFor(std::u16string const& name, UInt32 nodeID)
{
    // Only a composed name stands for itself: its decomposed twin, which may sit in the same
    // folder, would convert to the same bytes, so it gets the "#ID" form and a name of its own.
    std::string whole;
    std::u16string const composed = text::ComposeNFC(name);
    if (composed == name && text::EncodeMacRoman(name, whole) == noErr && whole.size() <= kStr63Length &&
        !whole.empty() && !HasShortNameForm(whole))
        return whole;

    size_t dot = composed.rfind(u'.');
    std::string extension;
    std::u16string base = composed;
    if (dot != std::u16string::npos && dot > 0 && composed.size() - dot <= kMaxExtensionLength + 1 &&
        text::EncodeMacRoman(composed.substr(dot), extension) == noErr && extension.find('#') == std::string::npos) {
        base = composed.substr(0, dot);
    } else {
        extension.clear();
    }
    char id[16];
    std::snprintf(id, sizeof id, "#%X", static_cast<unsigned>(nodeID));
    std::string suffix = id + extension;
    if (suffix.size() > kStr63Length)
        suffix = id;

    // Leading full stops of a name that has none of its own (the "." of "写真.夏") are left out.
    bool dotName = !composed.empty() && composed[0] == u'.';
    std::string prefix;
    for (char16_t unit : base) {
        uint8_t byte;
        if (prefix.size() + suffix.size() >= kStr63Length)
            break;
        if (text::UnicodeToMacRoman(unit, byte) == noErr && (dotName || !prefix.empty() || byte != '.'))
            prefix.push_back(static_cast<char>(byte));
    }
    return prefix + suffix;
}

namespace {
// The UTF-16 units of valid UTF-8 bytes (at most 255 bytes, so at most 255 units), or false.
bool UnitsOfUTF8(std::string_view bytes, char16_t (&units)[255], size_t& count)
{
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    count = 0;
    if (bytes.size() > 255)
        return false;
    for (size_t i = 0; i < bytes.size();) {
        size_t const length = ValidSequenceAt(data, bytes.size(), i);
        if (length == 0)
            return false;
        uint32_t c = length == 1 ? data[i] : data[i] & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            c = c << 6 | (data[i + k] & 0x3F);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            units[count++] = char16_t(0xD800 + (c >> 10));
            units[count++] = char16_t(0xDC00 + (c & 0x3FF));
        } else {
            units[count++] = char16_t(c);
        }
    }
    return true;
}
} // namespace

size_t ShortNameOfBytes(std::string_view bytes, UInt32 nodeID, char (&out)[64])
{
    char16_t units[255];
    size_t count = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::Normalizer2 const* nfc = icu::Normalizer2::getNFCInstance(status);
    bool composed = false;
    if (U_SUCCESS(status) && UnitsOfUTF8(bytes, units, count)) {
        icu::UnicodeString const alias(false, units, int32_t(count));
        composed = nfc->isNormalized(alias, status) && U_SUCCESS(status);
    }
    if (!composed) {
        std::string const general = ShortNameFor(NameFromBytes(std::string(bytes)), nodeID);
        std::memcpy(out, general.data(), general.size());
        return general.size();
    }
    // The whole name when it has a Mac OS Roman form that fits and is not of the shortened form.
    size_t length = 0;
    bool whole = count > 0 && count <= kStr63Length;
    for (size_t i = 0; whole && i < count; ++i) {
        uint8_t byte;
        whole = text::UnicodeToMacRoman(units[i], byte) == noErr;
        out[length++] = char(byte);
    }
    if (whole && !HasShortNameForm(std::string_view(out, length)))
        return length;
    // Else the representable part of the name, "#", the ID and the extension, as ShortNameFor.
    size_t base = count;
    char extension[kMaxExtensionLength + 1];
    size_t extensionLength = 0;
    for (size_t dot = count; dot-- > 1;) {
        if (units[dot] != u'.')
            continue;
        if (count - dot <= kMaxExtensionLength + 1) {
            bool representable = true;
            for (size_t i = dot; representable && i < count; ++i) {
                uint8_t byte;
                representable = text::UnicodeToMacRoman(units[i], byte) == noErr && byte != '#';
                extension[i - dot] = char(byte);
            }
            if (representable) {
                base = dot;
                extensionLength = count - dot;
            }
        }
        break;
    }
    char id[16];
    int const idLength = std::snprintf(id, sizeof id, "#%X", static_cast<unsigned>(nodeID));
    char suffix[kStr63Length + 1];
    size_t suffixLength = size_t(idLength);
    std::memcpy(suffix, id, suffixLength);
    std::memcpy(suffix + suffixLength, extension, extensionLength);
    suffixLength += extensionLength;
    bool const dotName = count > 0 && units[0] == u'.';
    length = 0;
    for (size_t i = 0; i < base; ++i) {
        if (length + suffixLength >= kStr63Length)
            break;
        uint8_t byte;
        if (text::UnicodeToMacRoman(units[i], byte) == noErr && (dotName || length > 0 || byte != '.'))
            out[length++] = char(byte);
    }
    std::memcpy(out + length, suffix, suffixLength);
    return length + suffixLength;
}

// Accepts two to eight uppercase hexadecimal digits after the last '#', with no leading zero,
// followed by the end or a full stop: "Report#12C.txt" gives 300. Two digits are enough because
// node IDs start at 16, written "#10". nodeID is left unchanged on failure.
bool ParseShortName(std::string_view macRoman, UInt32& nodeID)
{
    size_t hash = macRoman.rfind('#');
    if (hash == std::string_view::npos || hash + 1 >= macRoman.size() || macRoman[hash + 1] == '0')
        return false;
    size_t end = hash + 1;
    uint64_t value = 0;
    // Eight digits at most keep the value within a UInt32; a ninth fails the check after the loop.
    while (end < macRoman.size() && end - hash <= 8) {
        char c = macRoman[end];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        ++end;
    }
    if (end < hash + 3 || (end < macRoman.size() && macRoman[end] != '.'))
        return false;
    nodeID = static_cast<UInt32>(value);
    return true;
}

} // namespace platform::files
