#pragma once
// A folder's ".hidden" file, the Linux file managers' list of names to hide: one name per line.
// Empty lines are ignored, a CR before the line end is dropped; any other content is a name
// (junk simply matches nothing). Only the first kMaxHiddenFileSize bytes are read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

// A ".hidden" list is read up to 1 MiB (tens of thousands of names): a larger file is no list a
// file manager wrote, and reading it whole would cost every listing of its folder.
constexpr size_t kMaxHiddenFileSize = 1024 * 1024;

// The names listed, sorted by byte order.
std::vector<std::string> ParseHiddenList(char const* bytes, size_t count);

bool IsListedHidden(std::vector<std::string> const& sortedNames, std::string_view name);

} // namespace platform::files
