// cmhost: the stand-in for the Finder and its Contextual Menu Manager. It loads the
// contextual-menu plug-ins, hands them a selection, shows the menu they build and opens what
// is chosen. Exit status: 0 done, 1 failure (a missing path, no plug-in, an item that could not
// be opened), 2 bad usage.
#include "tools/cmhost/CommandLine.h"
#include "tools/cmhost/Diagnostics.h"
#include "tools/cmhost/FinderRole.h"
#include "tools/cmhost/Integration.h"
#include "tools/cmhost/Menu.h"
#include "tools/cmhost/MenuOutput.h"
#include "tools/cmhost/MenuPresenter.h"
#include "tools/cmhost/OwnPath.h"
#include "tools/cmhost/PlugInHost.h"
#include "tools/cmhost/Selection.h"
#include "tools/cmhost/Texts.h"
#include "tools/cmhost/Uninstall.h"

#include "carbon/CFString.h"
#include "carbon/Desktop.h"
#include "carbon/Dialogs.h"
#include "carbon/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <memory>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void Print(std::string const& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The Installer that came with this cmhost: installed beside the platform, or in the build folder.
std::string InstallerPath()
{
    std::string const bin = CmhostFolder();
    if (bin.empty())
        return bin;
    for (char const* place : {"/../lib/delvetree/Installer.app", "/../Installer.app"}) {
        std::string const installer = bin + place + "/Contents/MacOS/Installer";
        char resolved[PATH_MAX];
        struct stat st;
        if (realpath(installer.c_str(), resolved) != nullptr && stat(resolved, &st) == 0 && S_ISREG(st.st_mode))
            return resolved;
    }
    return std::string();
}

// One line for a host without plug-ins: where it looked and how to install one.
std::string NoPlugIns(std::vector<std::string> const& folders)
{
    std::string line = "no contextual-menu plug-in in ";
    for (size_t i = 0; i < folders.size(); ++i)
        line += (i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ") + folders[i];
    std::string const installer = InstallerPath();
    return line + "; install Delvetree for this user with " +
           (installer.empty() ? std::string("its Installer (scripts/run in the source tree)") : installer);
}

// A menu without items is an answer, not a failure: the plug-ins add nothing for this
// selection. Someone at a terminal is told why that may be; programs reading the menu are not.
void NoteEmptyMenu(std::vector<std::string> const& paths)
{
    if (!isatty(STDERR_FILENO))
        return;
    // A path that did not answer is said once, on leaving; looking at it again could wait on it.
    char unanswered[PATH_MAX];
    if (PlatformGetUnansweredPath(0, unanswered, sizeof unanswered) != 0)
        return;
    struct stat info;
    if (paths.size() != 1)
        Diagnose("no menu items: the plug-ins add none for " + std::to_string(paths.size()) +
                 " items; Delvetree's entry is for exactly one folder");
    else if (stat(paths[0].c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        Diagnose("no menu items: " + paths[0] + " is not a folder; Delvetree's entry is for one folder");
    else
        Diagnose("no menu items for " + paths[0] + ": Delvetree lists a folder's visible subfolders, and it has none");
}

// Lets the plug-in that added the item handle it, closes the menu for every plug-in and then
// delivers the events the plug-in sent.
int Perform(PlugInHost const& host, Selection& selection, Menu const& menu, MenuItem const* item,
            FinderRole& finder)
{
    if (item != nullptr && item->command) {
        OSStatus status = PlatformCMHandleSelection(host.Set(), ItemCount(item->plugIn), &selection.List(),
                                                    long(*item->command));
        if (status != 0)
            Diagnose(menu.plugInIdentifiers[item->plugIn] + ": handling command " + std::to_string(*item->command) +
                     " failed (error " + std::to_string(status) + ")");
    }
    CleanUpMenu(host);
    return finder.DispatchEvents() ? 0 : kExitFailure;
}

// The titles of an entry as one line: "A > B > C".
std::string TitlePath(std::vector<std::string> const& titles)
{
    std::string path;
    for (std::string const& title : titles)
        path += (path.empty() ? "" : " > ") + title;
    return path;
}

// Whether the choice came from a file manager, where nobody reads stderr: no terminal there,
// and a display to show an alert on.
bool ChoiceFromTheDesktop()
{
    return !isatty(STDERR_FILENO) && PlatformDesktopAvailable();
}

// A note alert with a main and an informative text (UTF-8).
void ShowNote(std::string const& message, std::string const& explanation)
{
    CFStringRef const text = CFStringCreateWithCString(nullptr, message.c_str(), kCFStringEncodingUTF8);
    CFStringRef const informative =
        explanation.empty() ? nullptr : CFStringCreateWithCString(nullptr, explanation.c_str(), kCFStringEncodingUTF8);
    AlertStdCFStringAlertParamRec params;
    DialogRef alert = nullptr;
    if (text != nullptr && GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne) == 0 &&
        CreateStandardAlert(kAlertNoteAlert, text, informative, &params, &alert) == 0) {
        DialogItemIndex hit = 0;
        static_cast<void>(RunStandardAlert(alert, nullptr, &hit)); // a note asks nothing
    }
    if (informative != nullptr)
        CFRelease(informative);
    if (text != nullptr)
        CFRelease(text);
}

// The entry named by titles is no longer in the menu: one line on stderr and, when the choice
// came from a file manager, the same in an alert in the user's language. The titles are
// isolated from the text around them, so that a right-to-left text and a left-to-right name
// (or the other way round) each keep their order.
void ReportGone(std::vector<std::string> const& titles)
{
    Diagnose("\"" + TitlePath(titles) + "\" is no longer in the menu");
    if (!ChoiceFromTheDesktop())
        return;
    std::string path;
    for (std::string const& title : titles)
        path += (path.empty() ? "" : " > ") + std::string("\u2068") + title + "\u2069";
    ShowNote(Text("cmhost_gone", path), Text("cmhost_gone_explanation"));
}

// No plug-in at all: the line on stderr and, for a file manager's popup, an alert.
void ReportNoPlugIns(PlugInHost const& host, Options const& options)
{
    Diagnose(NoPlugIns(host.Folders()));
    if (options.command == Command::Popup && ChoiceFromTheDesktop())
        ShowNote(Text("cmhost_no_plugin"), Text("cmhost_no_plugin_explanation"));
}

// The command to choose: the entry named by its titles when they are given (the one with the
// ID when several share them, so a menu rebuilt since it was shown still opens what was
// shown), else the item with the ID.
MenuItem const* Chosen(Menu const& menu, Options const& options)
{
    if (options.titles.empty())
        return FindCommand(menu, int32_t(options.commandID));
    return FindEntry(menu, options.titles, int32_t(options.commandID));
}

int Run(Options const& options)
{
    if (options.command == Command::Integrate)
        return Integrate(options.remove);
    if (options.command == Command::Uninstall)
        return Uninstall();
    if (options.command == Command::Texts) {
        Print(ExtensionTextsJSON());
        return 0;
    }
    std::unique_ptr<ItemOpener> opener;
    if (options.dryRun)
        opener = std::make_unique<PrintingOpener>();
    else
        opener = std::make_unique<DesktopOpener>();
    FinderRole finder(*opener);
    std::string problem;
    if (!finder.Register(problem)) {
        Diagnose(problem);
        return kExitFailure;
    }
    Selection selection;
    if (!selection.Make(options.paths, problem)) {
        Diagnose(problem);
        return kExitFailure;
    }
    PlugInHost host;
    if (!host.Load(options.plugInsFolder, problem)) {
        Diagnose(problem);
        return kExitFailure;
    }
    // Bundles that were found but could not be used have said why already.
    if (host.Count() == 0 && host.Reports() == 0) {
        ReportNoPlugIns(host, options);
        return kExitFailure;
    }
    if (options.command == Command::Menu) {
        // Printed as the records are read: the menu itself is not needed afterwards.
        size_t const items = options.json ? WriteMenuJSON(host, selection.List(), stdout)
                                          : WriteMenuText(host, selection.List(), stdout);
        std::fflush(stdout);
        if (items == 0)
            NoteEmptyMenu(options.paths);
        CleanUpMenu(host);
        return finder.DispatchEvents() ? 0 : kExitFailure;
    }
    Menu const menu = BuildMenu(host, selection.List());
    switch (options.command) {
    case Command::Choose: {
        MenuItem const* item = Chosen(menu, options);
        if (item == nullptr && !options.titles.empty()) {
            ReportGone(options.titles);
            Perform(host, selection, menu, nullptr, finder);
            return kExitFailure;
        }
        // An ID that no item carries chooses nothing, which is a mistake unless it is 0, the
        // ID of dividers.
        if (item == nullptr && options.commandID != 0) {
            Diagnose("no item of the menu for this selection has the command ID " +
                     std::to_string(options.commandID) + "; \"cmhost menu PATH...\" lists the IDs");
            Perform(host, selection, menu, nullptr, finder);
            return kExitFailure;
        }
        return Perform(host, selection, menu, item, finder);
    }
    case Command::Menu:
    case Command::Integrate:
    case Command::Uninstall:
    case Command::Texts:
    case Command::Help:
    case Command::Version:
        break;
    case Command::Popup: {
        std::unique_ptr<MenuPresenter> presenter = MakeDesktopPresenter();
        if (!presenter)
            presenter = MakeTerminalPresenter(stdin, stdout);
        std::vector<MenuItem> const* items = &menu.items;
        if (!options.titles.empty()) {
            MenuItem const* submenu = FindSubmenu(menu, options.titles);
            if (submenu == nullptr) {
                ReportGone(options.titles);
                Perform(host, selection, menu, nullptr, finder);
                return kExitFailure;
            }
            items = &submenu->submenu;
        }
        MenuItem const* chosen = presenter->Choose(*items, options.from);
        return Perform(host, selection, menu, chosen, finder);
    }
    }
    return kExitFailure;
}

// One line on stderr for each path that did not answer within the platform's read budget; then
// the output is flushed. While such a read is still running, its thread cannot end before the
// file system answers: the output is closed, so that whoever reads it sees its end, and the
// process leaves without running destructors or waiting on anything.
int Leave(int status)
{
    char path[PATH_MAX];
    for (ItemCount i = 0; PlatformGetUnansweredPath(i, path, sizeof path) != 0; ++i)
        Diagnose(std::string(path) + ": did not answer within " + std::to_string(PlatformReadBudget()) + " ms");
    // Output that did not all reach its file is a failure whatever the command did: a caller
    // must not take a cut menu for a whole one.
    bool const written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!written) {
        Diagnose("cannot write the output (the disk may be full or the reader gone); nothing printed can be relied on");
        if (status == 0)
            status = kExitFailure;
    }
    std::fflush(stderr);
    if (PlatformReadsLeftRunning()) {
        std::fclose(stdout);
        std::fclose(stderr);
        _exit(status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.options) {
        Diagnose(parsed.problem);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    Options const& options = *parsed.options;
    if (options.command == Command::Version) {
        Print("cmhost (Delvetree) " DELVETREE_VERSION "\n");
        return Leave(0);
    }
    if (options.command == Command::Help || options.help) {
        Print(HelpText(options.help ? std::optional<Command>(options.command) : std::nullopt));
        return Leave(0);
    }
    return Leave(Run(options));
}
