#include "files/FileNames.h"

#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <cstdio>

namespace platform::files {

namespace {

constexpr char16_t kByteEscapeBase = 0xF700;
constexpr size_t kStr63Length = 63;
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
    if (count - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (bytes[i + k] & 0x3F);
    }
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

bool ParseShortName(std::string_view macRoman, UInt32& nodeID)
{
    size_t hash = macRoman.rfind('#');
    if (hash == std::string_view::npos || hash + 1 >= macRoman.size() || macRoman[hash + 1] == '0')
        return false;
    size_t end = hash + 1;
    uint64_t value = 0;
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
