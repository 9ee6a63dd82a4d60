#include "CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

char const kUsage[] =
    "usage: cmhost menu [--json] [--plugins DIR] PATH...\n"
    "       cmhost choose [--dry-run] [--plugins DIR] [--title TITLE]... ID PATH...\n"
    "       cmhost popup [--plugins DIR] [--title TITLE]... [--from N] PATH...\n"
    "       cmhost integrate [--remove]\n";

namespace {

ParsedCommandLine Problem(std::string text)
{
    return ParsedCommandLine{std::nullopt, std::move(text)};
}

// A command ID: a decimal number that fits 32 bits.
bool ParseCommandID(std::string const& text, long& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long const number = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = long(number);
    return true;
}

// A count of items: a decimal number without sign.
bool ParseCount(std::string const& text, size_t& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long const number = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || number > SIZE_MAX)
        return false;
    value = size_t(number);
    return true;
}

} // namespace

ParsedCommandLine ParseCommandLine(std::vector<std::string> const& arguments)
{
    if (arguments.empty())
        return Problem("no command given");
    Options options;
    std::string const& command = arguments[0];
    if (command == "menu")
        options.command = Command::Menu;
    else if (command == "choose")
        options.command = Command::Choose;
    else if (command == "popup")
        options.command = Command::Popup;
    else if (command == "integrate")
        options.command = Command::Integrate;
    else
        return Problem("unknown command \"" + command + "\"");

    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json" && options.command == Command::Menu) {
            options.json = true;
        } else if (argument == "--remove" && options.command == Command::Integrate) {
            options.remove = true;
        } else if (argument == "--dry-run" && options.command == Command::Choose) {
            options.dryRun = true;
        } else if (argument == "--title" && (options.command == Command::Choose || options.command == Command::Popup)) {
            if (i + 1 >= arguments.size())
                return Problem("--title needs a title");
            options.titles.push_back(arguments[++i]);
        } else if (argument == "--from" && options.command == Command::Popup) {
            if (i + 1 >= arguments.size() || !ParseCount(arguments[i + 1], options.from))
                return Problem("--from needs a number of items");
            ++i;
        } else if (argument == "--plugins") {
            if (i + 1 >= arguments.size())
                return Problem("--plugins needs a folder");
            options.plugInsFolder = arguments[++i];
        } else if (argument.compare(0, 10, "--plugins=") == 0) {
            options.plugInsFolder = argument.substr(10);
        } else if (options.command == Command::Choose && operands.empty() &&
                   ParseCommandID(argument, options.commandID)) {
            operands.push_back(argument);
        } else {
            return Problem("unknown option \"" + argument + "\" for " + command);
        }
    }
    if (options.plugInsFolder && options.plugInsFolder->empty())
        return Problem("--plugins needs a folder");
    if (options.command == Command::Integrate) {
        if (!operands.empty() || options.plugInsFolder)
            return Problem("integrate takes no paths and no plug-ins folder");
        return ParsedCommandLine{options, std::string()};
    }

    size_t first = 0;
    if (options.command == Command::Choose) {
        if (operands.empty() || !ParseCommandID(operands[0], options.commandID))
            return Problem("choose needs a command ID (a number) before the paths");
        first = 1;
    }
    options.paths.assign(operands.begin() + long(first), operands.end());
    if (options.paths.empty())
        return Problem(command + " needs at least one path");
    return ParsedCommandLine{options, std::string()};
}
