/*
 * Converts between C strings, four-character codes and length-prefixed strings, and joins and
 * substitutes within the latter. The functions work directly in the caller's buffers and keep
 * nothing between calls. Byte 0 holds the length and the text starts at byte 1, hence the copies
 * to and from p + 1.
 */
#include "framework/core/PStrings.h"

#include <carbon/MacMemory.h>
#include <carbon/TextUtils.h>

#include <cstdint>
#include <cstring>

void CString2PString(char const* c, unsigned char* p)
{
    size_t length = std::strlen(c);
    if (length > 255)
        length = 255;
    p[0] = static_cast<unsigned char>(length);
    std::memcpy(p + 1, c, length);
}

void PString2CString(unsigned char const* p, char* c)
{
    std::memcpy(c, p + 1, p[0]);
    c[p[0]] = '\0';
}

void PStringCat(unsigned char const* src, unsigned char* dst)
{
    // With dst[0] = 250 and src[0] = 10, room is 5, so 5 bytes are appended and the length becomes
    // 255.
    size_t room = 255u - dst[0];
    size_t take = src[0] < room ? src[0] : room;
    // memmove: src and dst may be the same string.
    std::memmove(dst + 1 + dst[0], src + 1, take);
    dst[0] = static_cast<unsigned char>(dst[0] + take);
}

void PStringSub(unsigned char* str, unsigned char const* replacement, unsigned char const* key)
{
    Handle text = nullptr;
    if (PtrToHand(str + 1, &text, str[0]) != 0)
        return;
    Handle substitution = nullptr;
    if (PtrToHand(replacement + 1, &substitution, replacement[0]) != 0) {
        DisposeHandle(text);
        return;
    }
    Str15 keyBuffer;
    // keyBuffer holds a length byte and 15 characters, so a longer key is cut to fit.
    unsigned char keyLength = key[0] > 15 ? 15 : key[0];
    keyBuffer[0] = keyLength;
    std::memcpy(keyBuffer + 1, key + 1, keyLength);

    ReplaceText(text, substitution, keyBuffer);

    // ReplaceText resizes the handle, so the new length is read back from it.
    Size size = GetHandleSize(text);
    if (size > 255)
        size = 255;
    str[0] = static_cast<unsigned char>(size);
    std::memcpy(str + 1, *text, static_cast<size_t>(size));
    DisposeHandle(substitution);
    DisposeHandle(text);
}

void PStringSub(unsigned char* str, unsigned char const* replacement)
{
    static unsigned char const kPlaceholder[] = {2, '^', '0'};
    PStringSub(str, replacement, kPlaceholder);
}

void OSType2PString(unsigned long code, unsigned char* p)
{
    uint32_t value = static_cast<uint32_t>(code);
    p[0] = 4;
    std::memcpy(p + 1, &value, 4);
}

void PString2OSType(unsigned char const* p, unsigned long& code)
{
    uint32_t value;
    // Spaces go in first, so a string of 2 bytes yields those bytes and two spaces.
    std::memset(&value, ' ', 4);
    std::memcpy(&value, p + 1, p[0] < 4 ? p[0] : 4);
    code = value;
}
