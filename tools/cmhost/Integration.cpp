#include "tools/cmhost/Integration.h"

#include "tools/cmhost/Diagnostics.h"
#include "tools/cmhost/EmbeddedFiles.h"
#include "tools/cmhost/OwnPath.h"
#include "tools/cmhost/OutputText.h"
#include "tools/cmhost/ThunarActions.h"

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The line every file written here carries; only such files are replaced or removed.
constexpr char kMark[] = "Written by \"cmhost integrate\"; \"cmhost integrate --remove\" removes it.";
constexpr char kThunarID[] = "delvetree-cmhost";
// The start of the line that an install of Delvetree (its package, cmake --install) writes into
// the extensions it installs (cmake/InstallExtensions.cmake). Such a file belongs to that
// install: integrate neither replaces nor removes it, and a binding that has one needs none of
// integrate's.
constexpr char kInstallMark[] = "Installed with Delvetree by its package or cmake --install";

// A Python bytes literal: printable ASCII as it is, everything else escaped.
std::string PythonBytes(std::string const& bytes)
{
    std::string out = "b'";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    return out + "'";
}

// One word for a POSIX shell and for GLib's shell-style argument parsing: single quotes, each
// quote inside written as '\''.
std::string ShellWord(std::string const& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One argument of a desktop entry's Exec line: in double quotes, with ", `, $ and \ escaped by
// a backslash; then, being the value of a key file, with every backslash doubled again.
std::string ExecArgument(std::string const& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

std::string XMLText(std::string const& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Environment(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string Home()
{
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (passwd const* entry = getpwuid(getuid()))
            home = entry->pw_dir != nullptr ? entry->pw_dir : "";
    }
    return home;
}

std::string DataHome()
{
    std::string const set = Environment("XDG_DATA_HOME");
    return set.empty() ? Home() + "/.local/share" : set;
}

std::string ConfigHome()
{
    std::string const set = Environment("XDG_CONFIG_HOME");
    return set.empty() ? Home() + "/.config" : set;
}

// The whole file; exists is false (and the read succeeds) when there is no such file.
bool Read(std::string const& path, std::string& text, bool& exists)
{
    text.clear();
    exists = false;
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    char buffer[65536];
    for (;;) {
        ssize_t const n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int const saved = errno;
            close(fd);
            errno = saved;
            return n == 0;
        }
        text.append(buffer, size_t(n));
    }
}

// Makes the missing folders of the path; made counts those it made, innermost last.
bool MakeFolders(std::string const& folder, int& made)
{
    made = 0;
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            std::string const part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0755) == 0)
                ++made;
            else if (errno != EEXIST)
                return false;
        }
    }
    return true;
}

std::string Folder(std::string const& path)
{
    return path.substr(0, path.rfind('/'));
}

// Writes the file whole through a temporary file beside it, so that it is never half written.
bool Write(std::string const& path, std::string const& text, mode_t mode, int& foldersMade, std::string& problem)
{
    std::string const folder = Folder(path);
    if (!MakeFolders(folder, foldersMade)) {
        problem = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    int const fd = mkstemp(temporary.data());
    if (fd < 0) {
        problem = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = fchmod(fd, mode) == 0;
    while (ok && done < text.size()) {
        ssize_t const n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes the folder and then its parents, count levels in all, as long as each is empty; the
// folder where it stopped and the levels left from it upward.
std::pair<std::string, int> RemoveEmptyFolders(std::string folder, int count)
{
    for (; count > 0 && folder.size() > 1; --count, folder = Folder(folder)) {
        if (rmdir(folder.c_str()) != 0)
            break;
    }
    return {folder, count};
}

// The folders made for files: a folder with the number of levels from it upward that were made.
using MadeFolders = std::vector<std::pair<std::string, int>>;

// Folders made for a file that is gone, kept because another entry's file is in them, belong
// to the first file of this run whose own made folders reach up to just below them: the levels
// it takes over from left.
int TakeOver(std::string const& path, int made, MadeFolders& left)
{
    std::string above = Folder(path);
    for (int level = 0; level < made; ++level)
        above = Folder(above);
    for (auto kept = left.begin(); kept != left.end(); ++kept) {
        if (kept->first == above) {
            int const levels = kept->second;
            left.erase(kept);
            return levels;
        }
    }
    return 0;
}

void Report(char const* what, std::string const& path)
{
    std::string const line = std::string(what) + " " + TerminalText(path) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void ReplaceAll(std::string& text, std::string const& from, std::string const& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The mark of a file written here, with the number of folders made for it, which removing
// takes away again when they are empty.
std::string MarkLine(int foldersMade)
{
    return std::string(kMark) + " Folders made for it: " + std::to_string(foldersMade) + ".";
}

// The number of folders made for a file with this text, from its mark.
int FoldersMade(std::string const& text)
{
    std::string const key = std::string(kMark) + " Folders made for it: ";
    size_t const at = text.find(key);
    if (at == std::string::npos)
        return 0;
    return std::atoi(text.c_str() + at + key.size());
}

// An extension source with cmhost's path written in, quoted as the file's format needs.
std::string Filled(char const* source, std::string const& cmhost, int foldersMade)
{
    EmbeddedFile const* file = FindEmbeddedFile(source);
    if (file == nullptr)
        return std::string();
    std::string text(file->Text());
    std::string const name = source;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0)
        ReplaceAll(text, "b'@CMHOST@'", PythonBytes(cmhost));
    else if (name == "nautilus-script")
        ReplaceAll(text, "'@CMHOST@'", ShellWord(cmhost));
    else if (name == "thunar-action.xml")
        ReplaceAll(text, "'@CMHOST@'", XMLText(ShellWord(cmhost)));
    else
        ReplaceAll(text, "@CMHOST@", ExecArgument(cmhost));
    ReplaceAll(text, "@MARK@", MarkLine(foldersMade));
    return text;
}

// One file of an entry: its place and the source it is made from.
struct EntryFile {
    std::string path;
    char const* source;
    mode_t mode;
};

// A file of our own: written when missing or different, left alone when it is someone else's.
bool InstallFile(EntryFile const& file, std::string const& cmhost, MadeFolders& left)
{
    std::string existing;
    bool exists = false;
    if (!Read(file.path, existing, exists)) {
        Diagnose("cannot read " + file.path + ": " + std::strerror(errno));
        return false;
    }
    if (exists && existing.find(kInstallMark) != std::string::npos) {
        Report("already installed", file.path);
        return true;
    }
    if (exists && existing.find(kMark) == std::string::npos) {
        Diagnose(file.path + " was not written by cmhost integrate; it is left as it is");
        return false;
    }
    struct stat info;
    int recorded = 0;
    if (exists) {
        recorded = FoldersMade(existing);
        recorded += TakeOver(file.path, recorded, left);
        std::string const text = Filled(file.source, cmhost, recorded);
        if (existing == text && stat(file.path.c_str(), &info) == 0 && (info.st_mode & 07777) == file.mode) {
            Report("unchanged", file.path);
            return true;
        }
    }
    // The folders are made first, so that the mark can tell how many were made.
    int foldersMade = 0;
    if (!MakeFolders(Folder(file.path), foldersMade)) {
        Diagnose("cannot make " + Folder(file.path) + ": " + std::strerror(errno));
        return false;
    }
    if (exists)
        foldersMade = recorded;
    else
        foldersMade += TakeOver(file.path, foldersMade, left);
    std::string problem;
    int none = 0;
    if (!Write(file.path, Filled(file.source, cmhost, foldersMade), file.mode, none, problem)) {
        Diagnose(problem);
        RemoveEmptyFolders(Folder(file.path), foldersMade);
        return false;
    }
    Report("installed", file.path);
    return true;
}

// Removes a file of our own; foldersMade receives the folders made for it.
bool RemoveFile(std::string const& path, int& foldersMade)
{
    foldersMade = 0;
    std::string existing;
    bool exists = false;
    if (!Read(path, existing, exists)) {
        Diagnose("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!exists || existing.find(kInstallMark) != std::string::npos)
        return true;
    if (existing.find(kMark) == std::string::npos) {
        Diagnose(path + " was not written by cmhost integrate; it is left as it is");
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        Diagnose("cannot remove " + path + ": " + std::strerror(errno));
        return false;
    }
    foldersMade = FoldersMade(existing);
    Report("removed", path);
    return true;
}

bool RemoveFiles(std::vector<EntryFile> const& files, MadeFolders& folders)
{
    bool ok = true;
    for (EntryFile const& file : files) {
        int made = 0;
        ok = RemoveFile(file.path, made) && ok;
        if (made > 0)
            folders.emplace_back(Folder(file.path), made);
    }
    return ok;
}

// The non-empty entries of a colon-separated list, in order.
std::vector<std::string> ColonSeparated(std::string const& list)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t const end = std::min(list.find(':', start), list.size());
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The absolute folders of a colon-separated search path such as $XDG_CONFIG_DIRS, in order;
// those of fallback when it is unset or empty.
std::vector<std::string> SearchPath(char const* variable, char const* fallback)
{
    char const* set = std::getenv(variable);
    std::vector<std::string> folders = ColonSeparated(set != nullptr && set[0] != '\0' ? set : fallback);
    folders.erase(std::remove_if(folders.begin(), folders.end(), [](std::string const& dir) { return dir[0] != '/'; }),
                  folders.end());
    return folders;
}

// The system's Thunar actions (the first $XDG_CONFIG_DIRS/Thunar/uca.xml), which Thunar shows
// only while the user has no uca.xml of their own.
bool SystemThunarActions(std::string& text)
{
    for (std::string const& dir : SearchPath("XDG_CONFIG_DIRS", "/etc/xdg")) {
        bool exists = false;
        if (Read(dir + "/Thunar/uca.xml", text, exists) && exists)
            return true;
    }
    text.clear();
    return false;
}

// The action in the user's uca.xml, whose other actions stay as they are. Without a uca.xml of
// the user's, the new one starts from the system's actions, which it would otherwise hide; on
// removal, a file left with just what it started from goes again.
bool EditThunarActions(std::string const& path, std::string const& action, bool remove)
{
    std::string existing;
    bool exists = false;
    if (!Read(path, existing, exists)) {
        Diagnose("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!exists && remove)
        return true;
    std::string system;
    bool const hasSystem = SystemThunarActions(system);
    std::string result, problem;
    bool edited = false;
    if (remove)
        edited = ThunarActionsFile::WithoutAction(existing, kThunarID, result, problem);
    else if (exists)
        edited = ThunarActionsFile::WithAction(existing, kThunarID, action, result, problem);
    else if (hasSystem)
        edited = ThunarActionsFile::WithAction(system, kThunarID, action, result, problem);
    else
        edited = (result = ThunarActionsFile::WithOnly(action), true);
    if (!edited) {
        Diagnose((exists ? path : "the system's Thunar actions") + std::string(" is not a Thunar actions file (") +
                 problem + "); it is left as it is");
        return false;
    }
    if (exists && result == existing) {
        if (!remove)
            Report("unchanged", path);
        return true;
    }
    if (remove) {
        std::string alone;
        bool const startedFrom = hasSystem ? result == system
                                           : ThunarActionsFile::WithoutAction(ThunarActionsFile::WithOnly(action),
                                                                              kThunarID, alone, problem) &&
                                                 result == alone;
        if (startedFrom) {
            if (unlink(path.c_str()) != 0) {
                Diagnose("cannot remove " + path + ": " + std::strerror(errno));
                return false;
            }
            // The Thunar folder and the configuration folder, when they are left empty.
            RemoveEmptyFolders(Folder(path), 2);
            Report("removed", path);
            return true;
        }
    }
    struct stat info;
    mode_t const mode = exists && stat(path.c_str(), &info) == 0 ? mode_t(info.st_mode & 07777) : mode_t(0644);
    int foldersMade = 0;
    if (!Write(path, result, mode, foldersMade, problem)) {
        Diagnose(problem);
        return false;
    }
    Report(remove ? "removed from" : "installed", path);
    return true;
}

// Whether the file manager's Python binding is installed: its library in one of the system's
// library folders ($CMHOST_BINDING_DIRS, colon-separated, replaces them).
bool BindingInstalled(char const* pattern)
{
    char const* set = std::getenv("CMHOST_BINDING_DIRS");
    std::vector<std::string> const folders =
        set != nullptr ? ColonSeparated(set)
                       : std::vector<std::string>{"/usr/lib/*-linux-gnu*", "/usr/lib64", "/usr/lib",
                                                  "/usr/local/lib/*-linux-gnu*", "/usr/local/lib"};
    for (std::string const& folder : folders) {
        glob_t found{};
        bool const any = glob((folder + "/" + pattern).c_str(), GLOB_NOSORT, nullptr, &found) == 0 &&
                         found.gl_pathc > 0;
        globfree(&found);
        if (any)
            return true;
    }
    return false;
}

// How one file manager gets the entry: the binding's extension (with the shared module beside
// it) when the binding is installed, else its own action running cmhost's popup menu.
struct FileManager {
    char const* binding;            // the binding's library, below a library folder
    char const* extensions;         // the binding's per-user extension folder, below $XDG_DATA_HOME
                                    // (null: the binding needs nothing per user)
    char const* extension;          // the extension's source
    std::vector<EntryFile> action;  // the action's files, when there is no binding
    bool thunarActions;             // the action is the uca.xml action
};

std::vector<EntryFile> ExtensionFiles(FileManager const& manager)
{
    if (manager.extensions == nullptr)
        return {};
    std::string const folder = DataHome() + "/" + manager.extensions;
    return {{folder + "/delvetree.py", manager.extension, 0644},
            {folder + "/delvetree_menu.py", "delvetree_menu.py", 0644}};
}

// The binding's extension that an install of Delvetree put into a system data folder the
// binding reads ($XDG_DATA_DIRS, default /usr/local/share:/usr/share); empty when there is none
// or the binding takes no extension file (Dolphin's plug-in is the binding itself).
std::string SystemExtension(FileManager const& manager)
{
    if (manager.extensions == nullptr)
        return std::string();
    for (std::string const& dir : SearchPath("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        std::string const path = dir + "/" + manager.extensions + "/delvetree.py";
        std::string text;
        bool exists = false;
        if (Read(path, text, exists) && exists && text.find(kInstallMark) != std::string::npos)
            return path;
    }
    return std::string();
}

std::string ThunarAction(std::string const& cmhost)
{
    std::string action = Filled("thunar-action.xml", cmhost, 0);
    while (!action.empty() && action.back() == '\n')
        action.pop_back();
    return action;
}

} // namespace

int Integrate(bool remove)
{
    std::string const cmhost = CmhostExecutable();
    if (cmhost.empty()) {
        Diagnose("cannot find the path of this program");
        return 1;
    }
    if (Home().empty() && (Environment("XDG_DATA_HOME").empty() || Environment("XDG_CONFIG_HOME").empty())) {
        Diagnose("no home folder is known (HOME is not set)");
        return 1;
    }
    std::string const data = DataHome();
    FileManager const managers[] = {
        {"nautilus/extensions-*/libnautilus-python.so", "nautilus-python/extensions", "nautilus.py",
         {{data + "/nautilus/scripts/Delvetree", "nautilus-script", 0755}}, false},
        {"nemo/extensions-*/libnemo-python.so", "nemo-python/extensions", "nemo.py",
         {{data + "/nemo/actions/delvetree.nemo_action", "delvetree.nemo_action", 0644}}, false},
        {"caja/extensions-*/libcaja-python.so", "caja-python/extensions", "caja.py", {}, false},
        {"thunarx-*/thunarx-python.so", "thunarx-python/extensions", "thunarx.py", {}, true},
        // Dolphin's binding is our own plug-in for it, installed for every user; without it, a
        // service menu (which KIO shows from the user's folder only when it is executable).
        {"qt5/plugins/kf5/kfileitemaction/delvetree.so", nullptr, nullptr,
         {{data + "/kio/servicemenus/delvetree.desktop", "delvetree.desktop", 0755}}, false},
    };
    std::string const thunarActions = ConfigHome() + "/Thunar/uca.xml";
    std::string const thunarAction = ThunarAction(cmhost);
    // Each file manager gets the route its binding allows; the other route is taken out first
    // (so that a binding installed later replaces the action), with the folders made for it,
    // before anything new is made.
    // A binding whose extension a system-wide install provides needs no copy of the user's.
    std::vector<bool> native;
    std::vector<std::string> provided;
    for (FileManager const& manager : managers) {
        native.push_back(!remove && BindingInstalled(manager.binding));
        provided.push_back(native.back() ? SystemExtension(manager) : std::string());
    }
    bool ok = true;
    MadeFolders folders;
    for (size_t n = 0; n < std::size(managers); ++n) {
        FileManager const& manager = managers[n];
        if (remove || !native[n] || !provided[n].empty())
            ok = RemoveFiles(ExtensionFiles(manager), folders) && ok;
        if (remove || native[n]) {
            ok = RemoveFiles(manager.action, folders) && ok;
            if (manager.thunarActions)
                ok = EditThunarActions(thunarActions, thunarAction, true) && ok;
        }
    }
    // The folders made for removed files go once every file is removed, those made last first:
    // those made earlier may hold them.
    MadeFolders left;
    for (auto made = folders.rbegin(); made != folders.rend(); ++made) {
        std::pair<std::string, int> const kept = RemoveEmptyFolders(made->first, made->second);
        if (kept.second > 0)
            left.push_back(kept);
    }
    for (size_t n = 0; !remove && n < std::size(managers); ++n) {
        FileManager const& manager = managers[n];
        if (!provided[n].empty()) {
            Report("already installed", provided[n]);
            continue;
        }
        for (EntryFile const& file : native[n] ? ExtensionFiles(manager) : manager.action)
            ok = InstallFile(file, cmhost, left) && ok;
        if (manager.thunarActions && !native[n])
            ok = EditThunarActions(thunarActions, thunarAction, false) && ok;
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
