#pragma once
// The fixture of the desktop tests: a temporary folder, and on request an X server and session
// bus of their own. Tests skip when the tools are missing (the program is built only with the
// desktop module).
#include "tests/desktop/DesktopSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class DesktopTest : public ::testing::Test {
protected:
    // Starts the X server and the bus; false (the test is to skip) with the reason otherwise.
    bool StartDesktop(std::string& whyNot);

    // The environment of a program on the test's desktop, kept away from the user's folders,
    // plus changes.
    std::map<std::string, std::string> Environment(std::map<std::string, std::string> changes = {}) const;

    // Where the tests' screenshots go, and the copies in docs/ (the README's pictures) are made from.
    static std::string Screenshot(std::string const& name) { return ScreenshotFolder() + "/" + name; }

    // Starts a file manager on the desktop with its cache in the temporary home (its output in
    // file-manager.out and .err there), waits for its window and types a name into it, which
    // selects that item; the window's id, empty when the window did not show.
    std::string StartFileManager(BackgroundProcess& process, std::vector<std::string> const& command,
                                 std::string const& typed);

    // The real path of an item in the temporary folder, and its file URI.
    std::string RealPath(std::string const& relative) const;
    static std::string FileURI(std::string const& path);

    TempDir temp;
    std::unique_ptr<DesktopSession> desktop;
};

#define SKIP_WITHOUT_DESKTOP()                                                                                         \
    do {                                                                                                               \
        std::string whyNot;                                                                                            \
        if (!StartDesktop(whyNot))                                                                                     \
            GTEST_SKIP() << whyNot;                                                                                    \
    } while (false)
