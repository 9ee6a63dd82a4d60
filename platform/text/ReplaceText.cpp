/*
 * Replaces each occurrence of a key in one handle's text with the text of another handle. The
 * result is built in a string, and the base handle is then resized to hold it.
 */
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "carbon/TextUtils.h"
#include "memory/HandleAccess.h"

#include <cstring>
#include <string>

SInt16 ReplaceText(Handle baseText, Handle substitutionText, Str15 key)
{
    if (!platform::memory::IsLiveHandle(baseText) || !platform::memory::IsLiveHandle(substitutionText))
        return nilHandleErr;
    if (key == nullptr)
        return paramErr;
    size_t keyLength = key[0] > 15 ? 15 : key[0];
    if (keyLength == 0)
        return 0;

    // Both texts are copied out first, so the resize below cannot disturb them, even when both
    // handles are the same.
    std::string base(*baseText, static_cast<size_t>(GetHandleSize(baseText)));
    std::string substitution(*substitutionText, static_cast<size_t>(GetHandleSize(substitutionText)));
    std::string pattern(reinterpret_cast<char const*>(key + 1), keyLength);

    std::string result;
    result.reserve(base.size());
    SInt16 count = 0;
    size_t at = 0;
    // The search runs over the old text and resumes after each match, so inserted text is never
    // searched: key "aa" in "aaa" matches once.
    for (size_t found; (found = base.find(pattern, at)) != std::string::npos; at = found + keyLength) {
        result.append(base, at, found - at);
        result.append(substitution);
        // The count stops at 32767 while replacing goes on.
        if (count < INT16_MAX)
            ++count;
    }
    result.append(base, at, std::string::npos);

    SetHandleSize(baseText, static_cast<Size>(result.size()));
    if (OSErr err = MemError())
        return err;
    if (!result.empty())
        std::memcpy(*baseText, result.data(), result.size());
    return count;
}
