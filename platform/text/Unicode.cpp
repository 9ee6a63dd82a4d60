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
    out.clear();
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        UChar32 c = units[i];
        size_t width = 1;
        if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(units[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, units[i + 1]);
            width = 2;
        } else if (U16_IS_SURROGATE(c)) {
            if (lossByte == 0)
                return i;
            out.push_back(static_cast<char>(lossByte));
            i += 1;
            continue;
        }
        uint8_t buf[4];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(buf, n, 4, c, error);
        (void)error; // c is a valid code point here
        out.append(reinterpret_cast<char const*>(buf), static_cast<size_t>(n));
        i += width;
    }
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
