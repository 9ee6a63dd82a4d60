/*
 * Derives the running program's path, bundle and name from the /proc/self/exe link. OwnProcessName
 * passes ExecutablePath's result to ProcessNameOf, which asks MainBundlePath whether the bundle or
 * the executable supplies the name. No state is kept between calls, so the link is read anew each
 * time.
 */
#include "events/ProcessLocation.h"

#include "carbon/MacErrors.h"
#include "host/Paths.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <climits>

#include <unistd.h>

namespace platform::events {

namespace {

bool EndsWith(std::string const& s, std::string const& suffix)
{
    // The size test must come first, or the unsigned subtraction would wrap for a short string.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string ExecutablePath()
{
    char buffer[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return std::string();
    // readlink writes no terminating null, so the length delimits the path.
    return std::string(buffer, size_t(length));
}

std::string MainBundlePath(std::string const& executable, bool* bundled)
{
    std::string folder = host::ParentPath(executable); // .../X.app/Contents/MacOS
    std::string contents = host::ParentPath(folder);   // .../X.app/Contents
    bool inBundle = host::LastPathComponent(folder) == "MacOS" && host::LastPathComponent(contents) == "Contents" &&
                    contents != "/";
    if (bundled)
        *bundled = inBundle;
    return inBundle ? host::ParentPath(contents) : folder;
}

std::string ProcessNameOf(std::string const& executable)
{
    bool bundled = false;
    std::string bundle = MainBundlePath(executable, &bundled);
    // A bundle that is the root folder has no name of its own.
    std::string name = bundled ? (bundle == "/" ? std::string() : host::LastPathComponent(bundle))
                               : host::LastPathComponent(executable);
    if (EndsWith(name, ".app"))
        name.resize(name.size() - 4);
    std::u16string units;
    // Invalid UTF-8 falls back to one unit per byte, replacing any partial decoding.
    if (text::DecodeUTF8(reinterpret_cast<uint8_t const*>(name.data()), name.size(), units) != noErr)
        units.assign(name.begin(), name.end());
    // Without composing, "e" plus U+0301 would become "e?" instead of the single Mac Roman "é".
    units = text::ComposeNFC(units);
    std::string roman;
    for (char16_t unit : units) {
        uint8_t byte;
        roman += text::UnicodeToMacRoman(unit, byte) == noErr ? char(byte) : '?';
    }
    return roman;
}

std::string OwnProcessName()
{
    return ProcessNameOf(ExecutablePath());
}

} // namespace platform::events
