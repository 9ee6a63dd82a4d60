#include "framework/resources/StoredText.h"

#include <carbon/CFString.h>

#include <memory>
#include <string>

namespace {

// The UTF-8 sequence at p: true with its length when it is one well-formed character; false
// with the length of its longest start that could still begin one (at least 1) when not.
bool NextSequence(unsigned char const* p, unsigned char const* end, long& length)
{
    unsigned char const lead = p[0];
    length = 1;
    if (lead < 0x80)
        return true;
    long need;
    unsigned char low = 0x80, high = 0xBF; // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogate halves
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return false;
    }
    while (length < need && p + length < end) {
        unsigned char const c = p[length];
        if (c < low || c > high)
            return false;
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return length == need;
}

// The surrogate half stored as three bytes at p (ED A0-BF 80-BF), or 0.
unsigned SurrogateAt(unsigned char const* p, unsigned char const* end)
{
    if (end - p < 3 || p[0] != 0xED || p[1] < 0xA0 || p[1] > 0xBF || p[2] < 0x80 || p[2] > 0xBF)
        return 0;
    return 0xD000u | (unsigned(p[1] & 0x3F) << 6) | unsigned(p[2] & 0x3F);
}

void AppendCharacter(std::string& out, unsigned long c)
{
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

char const kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

bool IsStorableText(CString const& text)
{
    unsigned char const* p = text.GetText();
    unsigned char const* const end = p + text.GetLength();
    if (CString::IsAsciiData(p, text.GetLength()))
        return true;
    while (p < end) {
        long length;
        if (!NextSequence(p, end, length))
            return false;
        p += length;
    }
    return true;
}

CString StorableText(CString const& text, bool* replaced)
{
    if (replaced)
        *replaced = false;
    if (IsStorableText(text))
        return text;
    unsigned char const* p = text.GetText();
    unsigned char const* const end = p + text.GetLength();
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()) + 8);
    while (p < end) {
        if (unsigned const high = SurrogateAt(p, end)) {
            unsigned const low = high < 0xDC00 ? SurrogateAt(p + 3, end) : 0;
            if (low >= 0xDC00) {
                AppendCharacter(out, 0x10000ul + ((high - 0xD800ul) << 10) + (low - 0xDC00ul));
                p += 6;
            } else {
                out += kReplacement;
                p += 3;
                if (replaced)
                    *replaced = true;
            }
            continue;
        }
        long length;
        if (NextSequence(p, end, length)) {
            out.append(reinterpret_cast<char const*>(p), static_cast<size_t>(length));
        } else {
            out += kReplacement;
            if (replaced)
                *replaced = true;
        }
        p += length;
    }
    return CString(reinterpret_cast<unsigned char const*>(out.data()), static_cast<long>(out.size()));
}

CString LoggableText(CString const& text)
{
    CString const storable = StorableText(text);
    CFStringRef const s = storable.GetCFString();
    CFIndex const units = CFStringGetLength(s);
    // One Mac OS Roman byte per unit at most; room for the terminating zero.
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(units) + 1]);
    CFIndex used = 0;
    CFStringGetBytes(s, CFRangeMake(0, units), kCFStringEncodingMacRoman, '?', false,
                     reinterpret_cast<UInt8*>(bytes.get()), units, &used);
    bytes[used] = 0;
    return CString(bytes.get());
}
