#include "text/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace platform::text {

bool DecodeUTF8(uint8_t const* bytes, size_t count, std::u16string& out)
{
    out.clear();
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        if (bytes[i] < 0x80) {
            out.push_back(static_cast<char16_t>(bytes[i++]));
            continue;
        }
        UChar32 c;
        int32_t pos = 0;
        int32_t rest = count - i > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count - i);
        U8_NEXT(bytes + i, pos, rest, c);
        if (c < 0)
            return false;
        i += static_cast<size_t>(pos);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return true;
}

size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, std::string& out)
{
    // Written into room for the worst case (three bytes a unit), then cut to what was used.
    out.resize(count * 3);
    char* const start = out.data();
    char* p = start;
    size_t i = 0;
    while (i < count) {
        uint32_t c = units[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
            continue;
        }
        if (U16_IS_SURROGATE(c)) {
            if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(units[i + 1])) {
                c = U16_GET_SUPPLEMENTARY(c, units[i + 1]);
                *p++ = static_cast<char>(0xF0 | (c >> 18));
                *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
                i += 2;
                continue;
            }
            if (lossByte == 0)
                break;
            *p++ = static_cast<char>(lossByte);
            ++i;
            continue;
        }
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
        ++i;
    }
    out.resize(static_cast<size_t>(p - start));
    return i;
}

namespace {
std::u16string Normalize(icu::Normalizer2 const* normalizer, std::u16string const& text)
{
    if (normalizer == nullptr)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return text;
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
