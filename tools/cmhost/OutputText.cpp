#include "OutputText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0 when ill-formed
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t DecodeOne(std::string const& bytes, size_t i, uint32_t& codePoint)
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

// The number of bytes from i on that are printable ASCII other than the escaped characters: a
// run that the output takes as it is.
size_t PlainRun(std::string const& bytes, size_t i, char const* escaped)
{
    size_t end = i;
    while (end < bytes.size() && uint8_t(bytes[end]) >= 0x20 && uint8_t(bytes[end]) < 0x7F &&
           std::strchr(escaped, bytes[end]) == nullptr)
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

void AppendHex(std::string& out, char const* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

} // namespace

void AppendTerminalText(std::string const& bytes, std::string& out)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t const plain = PlainRun(bytes, i, "");
        if (plain > 0) {
            out.append(bytes, i, plain);
            i += plain;
            continue;
        }
        uint32_t codePoint = 0;
        size_t const length = DecodeOne(bytes, i, codePoint);
        if (length == 0) {
            AppendHex(out, "\\x%02X", uint8_t(bytes[i]));
            ++i;
        } else {
            if (IsControl(codePoint))
                AppendHex(out, "\\x%02X", codePoint);
            else if (IsLayoutControl(codePoint))
                AppendHex(out, "\\u%04X", codePoint);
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

void AppendJSONString(std::string const& bytes, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        size_t const plain = PlainRun(bytes, i, "\"\\");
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
            AppendHex(out, "\\u%04x", codePoint);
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
