#include "Integration.h"

#include "Diagnostics.h"
#include "OutputText.h"
#include "ThunarActions.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The line every file written here carries; only such files are replaced or removed.
constexpr char kMark[] = "Written by \"cmhost integrate\"; \"cmhost integrate --remove\" removes it.";
constexpr char kThunarID[] = "delvetree-cmhost";
constexpr char kTitle[] = "Delvetree";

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

bool CmhostPath(std::string& path)
{
    char buffer[PATH_MAX];
    ssize_t const n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    path.assign(buffer, size_t(n));
    return true;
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

bool MakeFolders(std::string const& folder)
{
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            std::string const part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// Writes the file whole through a temporary file beside it, so that it is never half written.
bool Write(std::string const& path, std::string const& text, mode_t mode, std::string& problem)
{
    std::string const folder = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folder)) {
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

void Report(char const* what, std::string const& path)
{
    std::string const line = std::string(what) + " " + TerminalText(path) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// A file of our own: written when missing or different, left alone when it is someone else's.
bool InstallFile(std::string const& path, std::string const& text, mode_t mode)
{
    std::string existing;
    bool exists = false;
    if (!Read(path, existing, exists)) {
        Diagnose("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    if (exists && existing.find(kMark) == std::string::npos) {
        Diagnose(path + " was not written by cmhost integrate; it is left as it is");
        return false;
    }
    struct stat info;
    if (exists && existing == text && stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == mode) {
        Report("unchanged", path);
        return true;
    }
    std::string problem;
    if (!Write(path, text, mode, problem)) {
        Diagnose(problem);
        return false;
    }
    Report("installed", path);
    return true;
}

bool RemoveFile(std::string const& path)
{
    std::string existing;
    bool exists = false;
    if (!Read(path, existing, exists)) {
        Diagnose("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!exists)
        return true;
    if (existing.find(kMark) == std::string::npos) {
        Diagnose(path + " was not written by cmhost integrate; it is left as it is");
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        Diagnose("cannot remove " + path + ": " + std::strerror(errno));
        return false;
    }
    Report("removed", path);
    return true;
}

// The Thunar action inside the user's own uca.xml, whose other actions stay as they are.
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
    std::string result, problem;
    bool const edited = !exists ? (result = ThunarActionsFile::WithOnly(action), true)
                        : remove ? ThunarActionsFile::WithoutAction(existing, kThunarID, result, problem)
                                 : ThunarActionsFile::WithAction(existing, kThunarID, action, result, problem);
    if (!edited) {
        Diagnose(path + " is not a Thunar actions file (" + problem + "); it is left as it is");
        return false;
    }
    if (exists && result == existing) {
        if (!remove)
            Report("unchanged", path);
        return true;
    }
    struct stat info;
    mode_t const mode = exists && stat(path.c_str(), &info) == 0 ? mode_t(info.st_mode & 07777) : mode_t(0644);
    if (!Write(path, result, mode, problem)) {
        Diagnose(problem);
        return false;
    }
    Report(remove ? "removed from" : "installed", path);
    return true;
}

} // namespace

std::string NautilusExtension(std::string const& cmhost)
{
    return "# Delvetree for Nautilus: the contextual-menu plug-ins' menu as native submenus, built\n"
           "# by cmhost for the selection; choosing an entry hands its command ID to cmhost.\n"
           "# " + std::string(kMark) + "\n"
           "import json\n"
           "import os\n"
           "import subprocess\n"
           "\n"
           "from gi.repository import GObject, Nautilus\n"
           "\n"
           "CMHOST = os.fsdecode(" + PythonBytes(cmhost) + ")\n"
           "TIMEOUT = 10\n"
           "DIVIDER = '\\u2014'\n"
           "\n"
           "\n"
           "def _paths(files):\n"
           "    paths = []\n"
           "    for item in files:\n"
           "        location = item.get_location()\n"
           "        path = location.get_path() if location is not None else None\n"
           "        if path is None:\n"
           "            return []\n"
           "        paths.append(path)\n"
           "    return paths\n"
           "\n"
           "\n"
           "def _menu(paths):\n"
           "    try:\n"
           "        done = subprocess.run([CMHOST, 'menu', '--json', '--'] + paths, stdin=subprocess.DEVNULL,\n"
           "                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)\n"
           "        if done.returncode != 0:\n"
           "            return []\n"
           "        return json.loads(done.stdout.decode('utf-8')).get('items', [])\n"
           "    except (OSError, subprocess.SubprocessError, ValueError, AttributeError):\n"
           "        return []\n"
           "\n"
           "\n"
           "def _choose(item, command, paths):\n"
           "    subprocess.Popen([CMHOST, 'choose', str(command), '--'] + paths, stdin=subprocess.DEVNULL,\n"
           "                     start_new_session=True)\n"
           "\n"
           "\n"
           "def _items(entries, paths, prefix):\n"
           "    items = []\n"
           "    for number, entry in enumerate(entries):\n"
           "        name = '%s-%d' % (prefix, number)\n"
           "        title = entry.get('title', '')\n"
           "        command = entry.get('command', 0)\n"
           "        if 'submenu' in entry:\n"
           "            item = Nautilus.MenuItem(name=name, label=title)\n"
           "            submenu = Nautilus.Menu()\n"
           "            for child in _items(entry['submenu'], paths, name):\n"
           "                submenu.append_item(child)\n"
           "            item.set_submenu(submenu)\n"
           "        elif title == '-' and command == 0:\n"
           "            item = Nautilus.MenuItem(name=name, label=DIVIDER, sensitive=False)\n"
           "        elif command:\n"
           "            item = Nautilus.MenuItem(name=name, label=title)\n"
           "            item.connect('activate', _choose, command, paths)\n"
           "        else:\n"
           "            item = Nautilus.MenuItem(name=name, label=title, sensitive=False)\n"
           "        items.append(item)\n"
           "    return items\n"
           "\n"
           "\n"
           "class DelvetreeMenuProvider(GObject.GObject, Nautilus.MenuProvider):\n"
           "    # Older Nautilus passes the window first; the files (or the folder) come last.\n"
           "    def get_file_items(self, *arguments):\n"
           "        paths = _paths(arguments[-1])\n"
           "        return _items(_menu(paths), paths, 'DelvetreeMenuProvider::item') if paths else []\n"
           "\n"
           "    def get_background_items(self, *arguments):\n"
           "        paths = _paths([arguments[-1]])\n"
           "        return _items(_menu(paths), paths, 'DelvetreeMenuProvider::background') if paths else []\n";
}

std::string NautilusScript(std::string const& cmhost)
{
    return "#!/bin/sh\n"
           "# Delvetree for Nautilus: the contextual-menu plug-ins' menu for the selected items (the\n"
           "# current folder when nothing is selected), shown by cmhost.\n"
           "# " + std::string(kMark) + "\n"
           "[ $# -gt 0 ] || set -- .\n"
           "exec " + ShellWord(cmhost) + " popup -- \"$@\"\n";
}

std::string NemoAction(std::string const& cmhost)
{
    return "# Delvetree for Nemo: the contextual-menu plug-ins' menu for the selection, shown by cmhost.\n"
           "# " + std::string(kMark) + "\n"
           "[Nemo Action]\n"
           "Name=" + std::string(kTitle) + "\n"
           "Comment=The contextual-menu plug-ins' menu for the selection\n"
           "Exec=" + ExecArgument(cmhost) + " popup -- %F\n"
           "Icon-Name=folder\n"
           "Selection=notnone\n"
           "Extensions=any;\n";
}

std::string ThunarAction(std::string const& cmhost)
{
    return "<action>\n"
           "\t<icon>folder</icon>\n"
           "\t<name>" + std::string(kTitle) + "</name>\n"
           "\t<submenu></submenu>\n"
           "\t<unique-id>" + std::string(kThunarID) + "</unique-id>\n"
           "\t<command>" + XMLText(ShellWord(cmhost)) + " popup -- %F</command>\n"
           "\t<description>The contextual-menu plug-ins&apos; menu for the selection</description>\n"
           "\t<range>*</range>\n"
           "\t<patterns>*</patterns>\n"
           "\t<directories/>\n"
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>";
}

int Integrate(bool remove)
{
    std::string cmhost;
    if (!CmhostPath(cmhost)) {
        Diagnose("cannot find the path of this program");
        return 1;
    }
    if (Home().empty() && (Environment("XDG_DATA_HOME").empty() || Environment("XDG_CONFIG_HOME").empty())) {
        Diagnose("no home folder is known (HOME is not set)");
        return 1;
    }
    struct Entry {
        std::string path;
        std::string text;
        mode_t mode;
    } const entries[] = {
        {DataHome() + "/nautilus-python/extensions/delvetree.py", NautilusExtension(cmhost), 0644},
        {DataHome() + "/nautilus/scripts/" + kTitle, NautilusScript(cmhost), 0755},
        {DataHome() + "/nemo/actions/delvetree.nemo_action", NemoAction(cmhost), 0644},
    };
    bool ok = true;
    for (Entry const& entry : entries)
        ok = (remove ? RemoveFile(entry.path) : InstallFile(entry.path, entry.text, entry.mode)) && ok;
    ok = EditThunarActions(ConfigHome() + "/Thunar/uca.xml", ThunarAction(cmhost), remove) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
