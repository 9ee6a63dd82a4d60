/*
 * Splits the bytes of a hidden list into names, sorts them and drops duplicates, so that a lookup
 * can use binary search; the lookup therefore needs a vector in that order.
 */
#include "files/HiddenList.h"

#include <algorithm>

namespace platform::files {

std::vector<std::string> ParseHiddenList(char const* bytes, size_t count)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < count) {
        size_t end = start;
        while (end < count && bytes[end] != '\n')
            ++end;
        size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        // A name longer than any file name can be hides nothing.
        if (length > 0 && length <= 255)
            names.emplace_back(bytes + start, length);
        // For "a\r\nb" the next start is 3; a last line without a line end leaves start at count +
        // 1, which ends the loop.
        start = end + 1;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool IsListedHidden(std::vector<std::string> const& sortedNames, std::string_view name)
{
    return std::binary_search(sortedNames.begin(), sortedNames.end(), name);
}

} // namespace platform::files
