/*
 * Builds a desktop in a temporary folder and points the XDG variables at it, so that application
 * lookups in this process use it. A global test environment creates the folder before the first
 * test and deletes it after the last; the path functions dereference the same pointer and are
 * valid only in between. Recorder scripts leave their arguments in a file, which AwaitRecord polls
 * for because a launched program runs on its own.
 */
#include "tests/launch/PrivateDesktop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktop {

namespace {

TempDir* sDesktop = nullptr;

class PrivateDesktopEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        sDesktop = new TempDir;
        TempDir const& d = *sDesktop;
        d.MakeDir("share");
        std::filesystem::create_directory_symlink("/usr/share/mime", d / "share/mime");
        // TextRecordPath reads sDesktop, so the folder must exist by now.
        WriteRecorder(d, "bin/text-recorder", TextRecordPath());
        d.WriteFile("data/applications/delvetree-text.desktop",
                    "[Desktop Entry]\nType=Application\nName=Text Recorder\nExec=" + (d / "bin/text-recorder") +
                        " %F\nMimeType=text/plain;\n");
        d.WriteFile("config/mimeapps.list", "[Default Applications]\ntext/plain=delvetree-text.desktop\n");
        setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (d / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
        // This folder is never created here, so no system-wide defaults are found through it.
        setenv("XDG_CONFIG_DIRS", (d / "config-dirs").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override
    {
        delete sDesktop;
        sDesktop = nullptr;
    }
};

// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new PrivateDesktopEnvironment);

} // namespace

TempDir const& Desktop()
{
    return *sDesktop;
}

std::string TextEntryPath()
{
    return *sDesktop / "data/applications/delvetree-text.desktop";
}

std::string TextRecordPath()
{
    return *sDesktop / "text-record";
}

void WriteRecorder(TempDir const& dir, std::string const& relative, std::string const& record)
{
    // The rename within one folder makes the record appear whole. The redirection creates the file
    // even when the loop has no arguments.
    dir.WriteFile(relative, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    chmod((dir / relative).c_str(), 0755);
}

std::string AwaitRecord(std::string const& record)
{
    // Up to 200 tries, 50 ms apart: about 10 seconds before giving up.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(record);
        if (in) {
            std::stringstream content;
            content << in.rdbuf();
            return content.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(nothing recorded)";
}

void WriteBundle(TempDir const& dir, std::string const& name, std::string const& keys)
{
    dir.WriteFile(name + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys +
                      "</dict></plist>\n");
}

} // namespace desktop
