#include "events/ProcessLocation.h"

#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <climits>

#include <unistd.h>

namespace platform::events {

namespace {

bool EndsWith(std::string const& s, std::string const& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string FolderOf(std::string const& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(std::string const& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string ExecutablePath()
{
    char buffer[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return std::string();
    return std::string(buffer, size_t(length));
}

std::string MainBundlePath(std::string const& executable, bool* bundled)
{
    std::string folder = FolderOf(executable); // .../X.app/Contents/MacOS
    std::string contents = FolderOf(folder);   // .../X.app/Contents
    bool inBundle = LastComponent(folder) == "MacOS" && LastComponent(contents) == "Contents" && contents != "/";
    if (bundled)
        *bundled = inBundle;
    return inBundle ? FolderOf(contents) : folder;
}

std::string OwnProcessName()
{
    std::string executable = ExecutablePath();
    bool bundled = false;
    std::string bundle = MainBundlePath(executable, &bundled);
    std::string name = bundled ? LastComponent(bundle) : LastComponent(executable);
    if (EndsWith(name, ".app"))
        name.resize(name.size() - 4);
    std::u16string units;
    if (text::DecodeUTF8(reinterpret_cast<uint8_t const*>(name.data()), name.size(), units) != noErr)
        units.assign(name.begin(), name.end());
    units = text::ComposeNFC(units);
    std::string roman;
    for (char16_t unit : units) {
        uint8_t byte;
        roman += text::UnicodeToMacRoman(unit, byte) == noErr ? char(byte) : '?';
    }
    return roman;
}

} // namespace platform::events
