#include "OutputText.h"

#include <cstdint>

namespace {

// Length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0 when ill-formed
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t DecodeOne(std::string_view bytes, size_t i, uint32_t& codePoint)
{
    auto byte = [&](size_t k) { return uint8_t(bytes[k]); };
    uint8_t const lead = byte(i);
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool IsControl(uint32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Which bytes a form of text takes as they are: printable ASCII other than the characters it
// escapes. Every other byte starts a character that is looked at on its own.
struct PlainBytes {
    bool plain[256];

    constexpr explicit PlainBytes(char const* escaped) : plain()
    {
        for (int byte = 0x20; byte < 0x7F; ++byte)
            plain[byte] = true;
        for (; *escaped != '\0'; ++escaped)
            plain[uint8_t(*escaped)] = false;
    }
};

constexpr PlainBytes kTerminalPlain("\\");
constexpr PlainBytes kJSONPlain("\"\\");

// The number of bytes from i on that the output takes as they are.
size_t PlainRun(std::string_view bytes, size_t i, PlainBytes const& table)
{
    char const* const data = bytes.data();
    size_t end = i;
    while (end < bytes.size() && table.plain[uint8_t(data[end])])
        ++end;
    return end - i;
}

// Characters that reorder or break the text around them on a terminal: the bidirectional marks,
// embeddings, overrides and isolates, and the line and paragraph separators. A name holding
// them could make a menu line show another title or another command ID than the one it has.
bool IsLayoutControl(uint32_t codePoint)
{
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// prefix, then value in digits hexadecimal digits.
void AppendHex(std::string& out, char const* prefix, unsigned value, int digits, bool upper)
{
    char const* const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[8];
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        buffer[k] = hex[value & 0xF];
    out += prefix;
    out.append(buffer, size_t(digits));
}

} // namespace

void AppendTerminalText(std::string_view bytes, std::string& out)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t const plain = PlainRun(bytes, i, kTerminalPlain);
        if (plain > 0) {
            out.append(bytes, i, plain);
            i += plain;
            continue;
        }
        uint32_t codePoint = 0;
        size_t const length = DecodeOne(bytes, i, codePoint);
        if (length == 0) {
            AppendHex(out, "\\x", uint8_t(bytes[i]), 2, true);
            ++i;
        } else {
            if (codePoint == '\\')
                out += "\\\\";
            else if (IsControl(codePoint))
                for (size_t k = 0; k < length; ++k)
                    AppendHex(out, "\\x", uint8_t(bytes[i + k]), 2, true);
            else if (IsLayoutControl(codePoint))
                AppendHex(out, "\\u", codePoint, 4, true);
            else
                out.append(bytes, i, length);
            i += length;
        }
    }
}

std::string TerminalText(std::string const& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    AppendTerminalText(bytes, out);
    return out;
}

void AppendJSONString(std::string_view bytes, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        size_t const plain = PlainRun(bytes, i, kJSONPlain);
        if (plain > 0) {
            out.append(bytes, i, plain);
            i += plain;
            continue;
        }
        uint32_t codePoint = 0;
        size_t const length = DecodeOne(bytes, i, codePoint);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (codePoint == '"')
            out += "\\\"";
        else if (codePoint == '\\')
            out += "\\\\";
        else if (IsControl(codePoint))
            AppendHex(out, "\\u", codePoint, 4, false);
        else
            out.append(bytes, i, length);
        i += length;
    }
    out += '"';
}

std::string JSONString(std::string const& bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendJSONString(bytes, out);
    return out;
}
