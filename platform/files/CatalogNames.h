#pragma once
// The names and paths of catalog nodes: the catalog (Unicode) name and the Str63 name made from
// the last part of a node's path, and the paths of a folder's children.
#include "files/CatalogNodes.h"

#include <cstring>
#include <string>
#include <string_view>

namespace platform::files {

std::string NodeNameBytes(Node const& node);
std::u16string const& NodeName(Node& node);
std::string const& NodeShortName(Node& node);
// The last part of the node's path, in place.
std::string_view NodeNameView(Node const& node);
// The Str63 name; a short ASCII name is read in place from the path.
std::string_view NodeShortNameView(Node& node);
void SetNodePath(Node& node, std::string_view path);
std::string ChildPath(Node const& dir, std::string_view name);
bool IsChildPath(Node const& dir, std::string_view name, std::string_view path);

} // namespace platform::files
