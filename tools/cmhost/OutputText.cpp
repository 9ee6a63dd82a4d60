#include "tools/cmhost/OutputText.h"

#include <cstdint>
#include <cstring>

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

// Whether any of the eight bytes of word is outside printable ASCII or is one of the (at most
// two) characters a form escapes: the bitwise tests that find a byte below, above or equal to
// a value in a word, each exact.
bool HasEscapedByte(uint64_t word, char first, char second)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto hasZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    bool const below = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
    bool const above = (((word + kOnes * (127 - 0x7E)) | word) & kHighs) != 0;
    return below || above || hasZero(word ^ (kOnes * uint8_t(first))) || hasZero(word ^ (kOnes * uint8_t(second)));
}

// Copies the run of bytes from i on that a form takes as they are to out, eight bytes at a time
// while no byte in them needs a look, then byte by byte; i and the returned end stand behind it.
char* CopyPlainRun(std::string_view bytes, size_t& i, PlainBytes const& plain, char first, char second, char* out)
{
    while (bytes.size() - i >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (HasEscapedByte(word, first, second))
            break;
        std::memcpy(out, &word, sizeof word);
        out += sizeof word;
        i += sizeof word;
    }
    while (i < bytes.size() && plain.plain[uint8_t(bytes[i])])
        *out++ = bytes[i++];
    return out;
}

// Characters that reorder or break the text around them on a terminal: the bidirectional marks,
// embeddings, overrides and isolates, and the line and paragraph separators. A name holding
// them could make a menu line show another title or another command ID than the one it has.
bool IsLayoutControl(uint32_t codePoint)
{
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// The two characters of prefix, then value in digits hexadecimal digits; returns the end.
char* PutHex(char* out, char const* prefix, unsigned value, int digits, bool upper)
{
    char const* const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    *out++ = prefix[0];
    *out++ = prefix[1];
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        out[k] = hex[value & 0xF];
    return out + digits;
}

char* PutBytes(char* out, std::string_view bytes, size_t i, size_t length)
{
    std::memcpy(out, bytes.data() + i, length);
    return out + length;
}

// Grows out by the room a form needs at most, writes there and trims to what was written.
template <typename Write> void AppendWritten(std::string_view bytes, size_t room, std::string& out, Write write)
{
    size_t const used = out.size();
    out.resize(used + room);
    char* const end = write(bytes, out.data() + used);
    out.resize(size_t(end - out.data()));
}

} // namespace

char* WriteTerminalText(std::string_view bytes, char* out)
{
    for (size_t i = 0; i < bytes.size();) {
        // Plain text goes as it is, a run at a time.
        out = CopyPlainRun(bytes, i, kTerminalPlain, '\\', '\\', out);
        if (i == bytes.size())
            break;
        uint8_t const lead = uint8_t(bytes[i]);
        uint32_t codePoint = 0;
        size_t const length = DecodeOne(bytes, i, codePoint);
        if (length == 0) {
            out = PutHex(out, "\\x", lead, 2, true);
            ++i;
            continue;
        }
        if (codePoint == '\\') {
            *out++ = '\\';
            *out++ = '\\';
        } else if (IsControl(codePoint)) {
            for (size_t k = 0; k < length; ++k)
                out = PutHex(out, "\\x", uint8_t(bytes[i + k]), 2, true);
        } else if (IsLayoutControl(codePoint)) {
            out = PutHex(out, "\\u", codePoint, 4, true);
        } else {
            out = PutBytes(out, bytes, i, length);
        }
        i += length;
    }
    return out;
}

void AppendTerminalText(std::string_view bytes, std::string& out)
{
    AppendWritten(bytes, TerminalTextRoom(bytes.size()), out, WriteTerminalText);
}

std::string TerminalText(std::string const& bytes)
{
    std::string out;
    AppendTerminalText(bytes, out);
    return out;
}

char* WriteJSONString(std::string_view bytes, char* out)
{
    *out++ = '"';
    for (size_t i = 0; i < bytes.size();) {
        out = CopyPlainRun(bytes, i, kJSONPlain, '"', '\\', out);
        if (i == bytes.size())
            break;
        uint32_t codePoint = 0;
        size_t const length = DecodeOne(bytes, i, codePoint);
        if (length == 0) {
            out = PutBytes(out, "\xEF\xBF\xBD", 0, 3);
            ++i;
            continue;
        }
        if (codePoint == '"' || codePoint == '\\') {
            *out++ = '\\';
            *out++ = char(codePoint);
        } else if (IsControl(codePoint)) {
            out = PutHex(out, "\\u", codePoint, 4, false);
        } else {
            out = PutBytes(out, bytes, i, length);
        }
        i += length;
    }
    *out++ = '"';
    return out;
}

void AppendJSONString(std::string_view bytes, std::string& out)
{
    AppendWritten(bytes, JSONStringRoom(bytes.size()), out, WriteJSONString);
}

std::string JSONString(std::string const& bytes)
{
    std::string out;
    AppendJSONString(bytes, out);
    return out;
}

char* WriteDecimal(int32_t value, char* out)
{
    // Two digits at a time, from the end.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    if (value < 0)
        *out++ = '-';
    size_t digits = 1;
    for (uint32_t bound = 10; digits < 10 && magnitude >= bound; bound *= 10)
        ++digits;
    char* const end = out + digits;
    char* p = end;
    while (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (p > out)
        *--p = char('0' + magnitude);
    return end;
}
