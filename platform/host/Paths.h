#pragma once
// Path helpers shared by the managers: the parent folder and the last part of an absolute path,
// and the canonical form the catalog keeps.
#include <string>
#include <string_view>

namespace platform::host {

// The folder holding path: "/" for "/", for an item at the top and for a name without a slash.
std::string ParentPath(std::string_view path);

// The last part of path: the name after the last slash, "/" for "/", the whole of a name
// without a slash.
std::string LastPathComponent(std::string_view path);

// Whether path is folder or lies below it ("/" holds every absolute path).
bool PathIsWithin(std::string_view path, std::string_view folder);

// Makes path absolute (from the current folder) and resolves the symbolic links in its folders,
// not in its last part; a trailing slash is dropped. 0 or an errno value (ENOENT for an empty
// path).
[[nodiscard]] int CanonicalPath(std::string const& path, std::string& out);

// Whether path names a regular file, following symbolic links.
bool IsFile(std::string const& path);

// The absolute path with every symbolic link resolved, the last part's too (realpath); empty
// when an item on the way is missing or cannot be searched.
std::string ResolvedPath(std::string const& path);

} // namespace platform::host
