/*
 * Runs cmhost as a child process with its user folders redirected into the test's temporary
 * folder, and prepares the bundles and texts the tests compare against. Both ways of running it
 * start the executable held in the cmhost member, so UseCmhostInPrefix has to be called before the
 * runs it should affect. The functions that write take paths relative to the temporary folder.
 * Expected menu texts are read from the built bundle, so they follow its strings file.
 */
#include "tests/integration/CmhostTestSupport.h"
#include "tests/support/RealPath.h"

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

ChildResult CmhostTest::Cmhost(std::vector<std::string> const& arguments, std::string const& input,
                               std::map<std::string, std::string> environment) const
{
    std::vector<std::string> command{cmhost};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunChild(command, input, CmhostEnvironment(std::move(environment)));
}

ChildResult CmhostTest::CmhostUntilOutputEnds(std::vector<std::string> const& arguments, pid_t& child,
                                              std::map<std::string, std::string> environment) const
{
    // Builds the command just as Cmhost does, so a copy made by UseCmhostInPrefix is used here
    // too.
    std::vector<std::string> command{cmhost};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunChildUntilOutputEnds(command, child, CmhostEnvironment(std::move(environment)));
}

std::map<std::string, std::string> CmhostTest::CmhostEnvironment(std::map<std::string, std::string> environment) const
{
    // emplace leaves an existing key alone, so a setting passed by the test wins over these
    // defaults. Assigning with [] would overwrite it.
    environment.emplace("XDG_DATA_HOME", temp / ".xdg-data");
    environment.emplace("XDG_CONFIG_HOME", temp / ".xdg-config");
    environment.emplace("XDG_RUNTIME_DIR", temp / ".xdg-runtime");
    // No desktop: the popup stays on the terminal, and folders are opened by the last way, the
    // xdg-open found on PATH (no session bus with a file manager, no default application).
    environment.emplace("DISPLAY", "");
    environment.emplace("WAYLAND_DISPLAY", "");
    environment.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / ".no-session-bus"));
    environment.emplace("XDG_DATA_DIRS", temp / ".xdg-data-dirs");
    return environment;
}

std::string CmhostTest::UseCmhostInPrefix(std::string const& prefix)
{
    temp.MakeDir(prefix + "/bin");
    // copy_file throws when the target exists, so each prefix can be used once in a test.
    fs::copy_file(CMHOST_PATH, temp / (prefix + "/bin/cmhost"));
    cmhost = temp / (prefix + "/bin/cmhost");
    return temp / (prefix + "/lib/Contextual Menu Items");
}

std::string CmhostTest::BuildPlugInsFolder()
{
    return TEST_BUILD_DIR;
}

std::string CmhostTest::DelvetreeString(std::string const& key)
{
    std::ifstream file(DelvetreeBundle() + "/Contents/Resources/delvetree_strings.xml");
    std::stringstream content;
    content << file.rdbuf();
    std::string const xml = content.str();
    std::string const start = "name=\"" + key + "\">";
    size_t const begin = xml.find(start);
    // A missing key, or a file that cannot be read, gives the key itself, which then shows up in
    // the failed comparison.
    if (begin == std::string::npos)
        return key;
    size_t const textBegin = begin + start.size();
    std::string text = xml.substr(textBegin, xml.find("</string>", textBegin) - textBegin);
    // The ampersand has to come last. "&amp;lt;" stands for the text "&lt;"; with "&amp;" replaced
    // first, it would be decoded a second time into "<".
    static std::pair<char const*, char const*> const kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto const& [entity, character] : kEntities) {
        // The search goes on behind the character just put in, so "&amp;amp;" becomes "&amp;" and
        // stays that way.
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    }
    return text;
}

std::string CmhostTest::OpenEntry(std::string const& name)
{
    std::string text = DelvetreeString("dv_open_text");
    size_t const at = text.find("%s");
    // A text without the placeholder is returned unchanged, and only the first "%s" is filled in.
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

std::string CmhostTest::CopyDelvetreeTo(std::string const& folder) const
{
    // The recursive copy creates the bundle folder but not the folders above it.
    fs::create_directories(temp / folder);
    fs::copy(DelvetreeBundle(), temp / (folder + "/Delvetree.plugin"), fs::copy_options::recursive);
    return temp / folder;
}

void CmhostTest::WriteInvisibleSidecar(std::string const& relative) const
{
    // AppleDouble version 2: header, one entry (Finder info, ID 9) of 32 bytes at offset 38;
    // the Finder flags are the big-endian word at offset 8 of the Finder info.
    std::string sidecar;
    // Writes the highest byte first, as the format is big-endian whatever the machine's byte
    // order.
    auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            sidecar += char((value >> shift) & 0xFF);
    };
    put32(0x00051607);
    put32(0x00020000);
    sidecar.append(16, '\0');
    // The number of entries as a 16-bit value, 1.
    sidecar += '\0';
    sidecar += '\x01';
    put32(9);
    // The offset follows from the sizes before it: 4 + 4 + 16 + 2 = 26 bytes of header plus 12 for
    // the one entry.
    put32(38);
    put32(32);
    std::string finderInfo(32, '\0');
    // The high byte of the flags word, so 0x40 here means 0x4000.
    finderInfo[8] = '\x40';
    sidecar += finderInfo;
    fs::path const item(relative);
    std::string const sidecarPath =
        (item.parent_path() / ("._" + item.filename().string())).string();
    temp.WriteFile(sidecarPath, sidecar);
}

// The UUID is written twice and must agree: once to map it to the function, once to list it under
// the plug-in type. The values go into the XML unescaped, so they must not contain markup
// characters.
void CmhostTest::WriteFixtureBundle(std::string const& folder, std::string const& name,
                                    std::string const& factoryUUID, std::string const& function) const
{
    std::string const bundle = folder + "/" + name + ".plugin";
    temp.WriteFile(bundle + "/Contents/Info.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<plist version=\"1.0\"><dict>\n"
                   "<key>CFBundleIdentifier</key><string>test.fixture." + name + "</string>\n"
                   "<key>CFBundleExecutable</key><string>Fixture</string>\n"
                   "<key>CFPlugInFactories</key><dict><key>" + factoryUUID + "</key><string>" + function +
                   "</string></dict>\n"
                   "<key>CFPlugInTypes</key><dict><key>2F6522E9-3E66-11D5-80A7-003065B300BC</key><array><string>" +
                   factoryUUID + "</string></array></dict>\n"
                   "</dict></plist>\n");
    fs::create_directories(temp / (bundle + "/Contents/MacOS"));
    // The file name has to match CFBundleExecutable above.
    fs::copy_file(FIXTURE_PLUGIN_PATH, temp / (bundle + "/Contents/MacOS/Fixture"));
}

std::string CmhostTest::RealPath(std::string const& relative) const
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::RealPath(temp / relative);
}

// Every line gets a newline, the last one too, and an empty list gives an empty text.
std::string Lines(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}
