#pragma once
// The command line of cmhost:
//   cmhost menu [--json] [--plugins DIR] PATH...
//   cmhost choose [--dry-run] [--plugins DIR] [--title TITLE]... ID PATH...
//   cmhost popup [--plugins DIR] [--title TITLE]... [--from N] PATH...
//   cmhost integrate [--remove]
#include <optional>
#include <string>
#include <vector>

enum class Command { Menu, Choose, Popup, Integrate };

struct Options {
    Command command = Command::Menu;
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

extern char const kUsage[];
