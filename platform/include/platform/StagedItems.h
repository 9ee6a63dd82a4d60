#pragma once
// The names of the private folders (0700, the user's) in which the copy tool stages an item of a
// destination folder while it replaces it, shared by the tool, the plug-in host's loader and
// cmhost's uninstall. Every such name is a dot name, so no folder listing of ours shows it.
//
//   .ditto-partial-XXXXXX/NAME        being written, or being removed: never complete, never loaded
//   .ditto-ready-XXXXXX-NAME/NAME     a complete, synced new copy of NAME, waiting to take its place
//   .ditto-old-XXXXXX-NAME/NAME       the complete old NAME, moved aside a moment before the ready
//                                     copy takes its place
//
// Where the file system cannot exchange two names in one step, a folder NAME is replaced by two
// renames (NAME into the old copy's folder, the ready copy out of its folder to NAME), and in
// between NAME does not exist. A reader that finds no NAME takes its ready copy in its place,
// else its old copy: at every moment one complete item stands for NAME. The tool's next run
// puts one of them back under NAME before anything else. An item always moves into place from
// inside a private folder, which nobody else can change, so what lands under NAME is the tool's.
#include <string>

namespace platform::staged {

inline constexpr char kPartialPrefix[] = ".ditto-partial-";
inline constexpr char kReadyPrefix[] = ".ditto-ready-";
inline constexpr char kOldPrefix[] = ".ditto-old-";
// The random part of a staging name.
inline constexpr size_t kTagLength = 6;

inline bool HasPrefix(std::string const& name, char const* prefix)
{
    return name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

enum class Kind { none, partial, ready, old };

// What a name of a destination folder is, and for a ready or old copy the NAME it stands for.
inline Kind KindOf(std::string const& name, std::string* standsFor = nullptr)
{
    if (HasPrefix(name, kPartialPrefix))
        return Kind::partial;
    for (auto [prefix, kind] : {std::pair{kReadyPrefix, Kind::ready}, std::pair{kOldPrefix, Kind::old}}) {
        size_t const length = std::char_traits<char>::length(prefix);
        if (!HasPrefix(name, prefix) || name.size() <= length + kTagLength + 1 || name[length + kTagLength] != '-')
            continue;
        std::string const target = name.substr(length + kTagLength + 1);
        if (target.empty() || target[0] == '.' || target.find('/') != std::string::npos)
            continue;
        if (standsFor != nullptr)
            *standsFor = target;
        return kind;
    }
    return Kind::none;
}

} // namespace platform::staged
