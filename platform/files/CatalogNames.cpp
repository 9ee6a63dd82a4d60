// The names of catalog nodes: where the last part of a node's path begins, the catalog
// (Unicode) name and the Str63 name made from it, and the paths of a folder's children.
//
// What is kept only for speed: whether the last part is all ASCII and whether it is its own Str63
// name, noted once per path, so that an ASCII name is answered in place from the path with
// nothing converted or cached; other names are converted once and kept with the node until its
// path is set again.
#include "files/CatalogNames.h"

#include "files/CatalogState.h"
#include "files/FileNames.h"

#include <cstring>
#include <memory>

namespace platform::files::detail {

// Notes where the last part of the node's path begins and whether it is all ASCII.
void NoteNamePart(Node& node)
{
    size_t slash = node.path.size() > 1 ? node.path.rfind('/') : std::string::npos;
    node.nameStart = slash == std::string::npos ? 0 : UInt32(slash + 1);
    node.nameIsASCII = true;
    for (size_t i = node.nameStart; i < node.path.size(); ++i)
        if (UInt8(node.path[i]) >= 0x80)
            node.nameIsASCII = false;
    std::string_view name = std::string_view(node.path).substr(node.nameStart);
    node.nameIsOwnStr63 = IsOwnStr63(name, node.nameIsASCII, name.find('#') != std::string_view::npos);
}

} // namespace platform::files::detail

namespace platform::files {

using namespace detail;

std::string_view NodeNameView(Node const& node)
{
    return std::string_view(node.path).substr(node.nameStart);
}

std::string_view NodeShortNameView(Node& node)
{
    if (node.nameIsOwnStr63)
        return NodeNameView(node);
    return NodeShortName(node);
}

std::string NodeNameBytes(Node const& node)
{
    return std::string(NodeNameView(node));
}

namespace {
inline Node::Names& NamesOf(Node& node)
{
    if (!node.names)
        node.names = std::make_unique<Node::Names>();
    return *node.names;
}
} // namespace

std::u16string const& NodeName(Node& node)
{
    std::u16string& name = NamesOf(node).name;
    if (name.empty()) {
        std::string_view bytes = NodeNameView(node);
        if (node.nameIsASCII) {
            name.resize(bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i)
                name[i] = char16_t(UInt8(bytes[i]));
        }
        else
            name = NameFromBytes(std::string(bytes));
    }
    return name;
}

std::string const& NodeShortName(Node& node)
{
    std::string& shortName = NamesOf(node).shortName;
    if (shortName.empty()) {
        if (node.nameIsOwnStr63)
            shortName = NodeNameView(node);
        else
            shortName = ShortNameFor(NodeName(node), node.id);
    }
    return shortName;
}

void SetNodePath(Node& node, std::string_view path)
{
    node.path.Assign(path);
    NoteNamePart(node);
    node.names.reset();
    ++node.pathVersion;
}

std::string ChildPath(Node const& dir, std::string_view name)
{
    std::string path;
    path.reserve(dir.path.size() + 1 + name.size());
    path += dir.path;
    if (dir.path != "/")
        path += '/';
    path += name;
    return path;
}

bool IsChildPath(Node const& dir, std::string_view name, std::string_view path)
{
    size_t folder = dir.path == "/" ? 1 : dir.path.size() + 1;
    return path.size() == folder + name.size() && path.compare(folder, name.size(), name) == 0 &&
           path[folder - 1] == '/' && path.compare(0, dir.path.size(), dir.path) == 0;
}

} // namespace platform::files
