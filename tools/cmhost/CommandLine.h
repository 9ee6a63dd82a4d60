#pragma once
// The command line of cmhost:
//   cmhost menu [--json] [--plugins DIR] PATH...
//   cmhost choose [--dry-run] [--plugins DIR] [--title TITLE]... ID PATH...
//   cmhost popup [--plugins DIR] [--title TITLE]... [--from N] PATH...
//   cmhost integrate [--remove]
//   cmhost uninstall
//   cmhost texts
//   cmhost --help | -h | --version,  cmhost COMMAND --help
#include <optional>
#include <string>
#include <vector>

enum class Command { Menu, Choose, Popup, Integrate, Uninstall, Texts, Help, Version };

struct Options {
    Command command = Command::Menu;
    // With --help after a command: that command's help (command is the one asked about).
    bool help = false;
    bool json = false;
    bool dryRun = false;
    bool remove = false;
    std::optional<std::string> plugInsFolder;
    long commandID = 0;
    // The entry (choose) or the submenu (popup) by its path of titles, top level first.
    std::vector<std::string> titles;
    // The first item of that submenu that popup shows.
    size_t from = 0;
    std::vector<std::string> paths;
};

// The options, or an explanation of what is wrong with the command line.
struct ParsedCommandLine {
    std::optional<Options> options;
    std::string problem;
};

ParsedCommandLine ParseCommandLine(std::vector<std::string> const& arguments);

// The usage lines (after bad usage, on stderr).
extern char const kUsage[];
// The help text of cmhost, or of one command.
std::string HelpText(std::optional<Command> command);
