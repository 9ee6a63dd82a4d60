/*
 * Turns the arguments of cmhost into a set of options or a message that says what is wrong with
 * them, and builds the help texts. One table of commands serves both: the parser finds a command's
 * name in it, and the help prints its usage, summary and description. Parsing first looks for a
 * request for help, then sorts the arguments into options and operands, and last checks the
 * operands against what the command needs. Nothing is printed or run here; the caller gets the
 * result and acts on it.
 */
#include "tools/cmhost/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

// The synopsis for the general help. Each command's line stands again as the usage in its
// kCommands row, so a change to a command's options has to be made in both.
char const kUsage[] =
    "usage: cmhost menu [--json] [--plugins DIR] PATH...\n"
    "       cmhost choose [--dry-run] [--plugins DIR] [--title TITLE]... ID PATH...\n"
    "       cmhost popup [--plugins DIR] [--title TITLE]... [--from N] PATH...\n"
    "       cmhost integrate [--remove]\n"
    "       cmhost uninstall\n"
    "       cmhost texts\n"
    "       cmhost --help | --version | COMMAND --help\n";

namespace {

// One row per command: name is matched against the first argument, summary is its line in the
// general help, and usage and text make up its own help.
struct CommandHelp {
    Command command;
    char const* name;
    char const* usage;
    char const* summary;
    char const* text;
};

// Kept apart from the rows because HelpText adds it to the help of menu, choose and popup alike.
char const kPlugInsOption[] =
    "  --plugins DIR  load the plug-ins of DIR only, instead of those of the\n"
    "                 Contextual Menu Items folders (see cmhost --help)\n";

// The order here is the order of the list in the general help. A command without a row can't be
// given by name, as ParseCommandLine knows only the names found here besides the global options.
CommandHelp const kCommands[] = {
    {Command::Menu, "menu", "cmhost menu [--json] [--plugins DIR] PATH...", "print the menu for the selection",
     "Prints the menu that the plug-ins add for the selection PATH...: one line per item, two\n"
     "spaces per submenu level; a command is TITLE [ID], a submenu TITLE >, a divider -.\n"
     "  --json         the menu as JSON: {\"items\": [...]}\n"},
    {Command::Choose, "choose", "cmhost choose [--dry-run] [--plugins DIR] [--title TITLE]... ID PATH...",
     "choose command ID from that menu",
     "Chooses command ID of the menu for PATH... and opens the folders the plug-in asks the\n"
     "Finder to open: in the file manager, else with the desktop's application for folders,\n"
     "else with xdg-open. Exit status 1 when no item has ID (0, a divider's, chooses nothing)\n"
     "or no way could open a folder.\n"
     "  --dry-run      print \"open PATH\" for each folder instead of opening it\n"
     "  --title TITLE  the entry's titles, top level first, one option each: the entry at that\n"
     "                 path is chosen (the one with ID when several share it); exit status 1\n"
     "                 when it is no longer in the menu\n"},
    {Command::Popup, "popup", "cmhost popup [--plugins DIR] [--title TITLE]... [--from N] PATH...",
     "show the menu; the user chooses (desktop or terminal)",
     "Shows the menu for PATH... and lets the user choose: a popup menu at the pointer on a\n"
     "desktop (50 items a submenu, the rest behind its last entry), a numbered menu on a\n"
     "terminal (a number opens a submenu or chooses, 0 goes back, q leaves).\n"
     "  --title TITLE  show only the submenu at that path of titles, one option each\n"
     "  --from N       from its item N on (0 the first)\n"},
    {Command::Integrate, "integrate", "cmhost integrate [--remove]",
     "put the menu into Nautilus, Nemo, Caja, Thunar and Dolphin",
     "Puts the menu into Nautilus, Nemo, Caja, Thunar and Dolphin for this user, with entries\n"
     "that call this cmhost: native submenus through each file manager's Python binding (Dolphin:\n"
     "Delvetree's plug-in for it), else an action that runs cmhost popup; restart the file\n"
     "managers afterwards. Where an install of Delvetree (its package, cmake --install) put an\n"
     "extension, that one stays and no copy is made.\n"
     "  --remove       take the entries out again\n"},
    {Command::Uninstall, "uninstall", "cmhost uninstall",
     "remove the Delvetree plug-in of this user",
     "Removes the Delvetree plug-in from this user's Contextual Menu Items folder and, when no\n"
     "plug-in is left in any Contextual Menu Items folder, this user's file-manager entries;\n"
     "says what it removed.\n"},
    {Command::Texts, "texts", "cmhost texts", "print the file managers' menu texts in the user's language",
     "Prints, as one JSON object, the texts the file managers' extensions show in the user's\n"
     "language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): \"more\" the last entry of a long submenu,\n"
     "\"reading\" the entry shown while a menu is read, \"divider\" a divider drawn as text.\n"},
};

char const kEnvironment[] =
    "Plug-ins: the *.plugin bundles of $XDG_DATA_HOME/Contextual Menu Items, then of\n"
    "\"lib/Contextual Menu Items\" in cmhost's own prefix, /usr/local and /usr; a user's bundle\n"
    "wins over a system one with the same identifier.\n"
    "\n"
    "Environment:\n"
    "  XDG_DATA_HOME            the user's data folder (default ~/.local/share)\n"
    "  XDG_DATA_DIRS            the system's data folders (default /usr/local/share:/usr/share),\n"
    "                           where integrate looks for the file managers' system-wide entries\n"
    "  XDG_CONFIG_HOME          the user's configuration folder (default ~/.config; Thunar's entry)\n"
    "  DISPLAY, WAYLAND_DISPLAY the desktop for popup menus, alerts and folder windows\n"
    "  PLATFORM_ALERT_ANSWERS   comma-separated buttons (1 default, 2 cancel) that the next alerts\n"
    "                           answer, in order\n"
    "  PLATFORM_ALERT_LOG       a file that gets one JSON line per alert\n"
    "  PLATFORM_SYSTEM_VERSION  the system version Gestalt answers, in hexadecimal (\"fail\": none)\n"
    "  PLATFORM_DEBUG_LOG       a file that gets the plug-ins' debugger messages\n"
    "  PLATFORM_READ_BUDGET     milliseconds a folder on a network or FUSE mount may take before it\n"
    "                           is a plain entry (default 250; 1 to 60000)\n"
    "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG  the user's languages for the menus' and alerts'\n"
    "                           texts, as gettext reads them\n"
    "\n"
    "Exit status: 0 done (also when nothing was chosen, and for a menu without items), 1 a PATH or\n"
    "the plug-ins folder does not exist, no plug-in was found, no item has the ID to choose or an\n"
    "item could not be opened, 2 bad usage.\n";

// The name must match exactly, without abbreviations or a change of case. The result points into
// the static table, so it stays valid; null means there is no such command.
CommandHelp const* FindCommand(std::string const& name)
{
    for (CommandHelp const& help : kCommands)
        if (name == help.name)
            return &help;
    return nullptr;
}

// The missing options mark the failure, and the text says why.
ParsedCommandLine Problem(std::string text)
{
    return ParsedCommandLine{std::nullopt, std::move(text)};
}

// A command ID: a decimal number that fits 32 bits.
bool ParseCommandID(std::string const& text, long& value)
{
    // strtoll reads an empty text as 0 and stops at its end, so without this check "" would pass
    // as ID 0.
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise be taken for its own.
    errno = 0;
    char* end = nullptr;
    long long const number = std::strtoll(text.c_str(), &end, 10);
    // Stopping before the end refuses "12x", and the range refuses 2147483648, one past the
    // largest ID. value is written only after all checks, so a refused text leaves it as it was.
    if (errno != 0 || end == nullptr || *end != '\0' || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = long(number);
    return true;
}

// A count of items: a decimal number without sign.
bool ParseCount(std::string const& text, size_t& value)
{
    // strtoull would skip blanks and accept a sign, turning "-1" into a huge count; demanding a
    // digit first rules that out.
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

// The options whose value is the next argument, whatever it looks like.
bool TakesValue(std::string const& argument)
{
    // The scan for help uses this to step over values, so the list must name the same options that
    // take the next argument in ParseCommandLine. "--plugins=DIR" isn't here because it carries
    // its value with it.
    return argument == "--title" || argument == "--from" || argument == "--plugins";
}

} // namespace

// The first argument must be the command or a global option; the rest may mix options and operands
// until "--". The result holds either options and an empty text, or no options and the problem
// found first.
ParsedCommandLine ParseCommandLine(std::vector<std::string> const& arguments)
{
    if (arguments.empty())
        return Problem("no command given");
    Options options;
    std::string const& command = arguments[0];
    if (command == "--help" || command == "-h" || command == "--version") {
        if (arguments.size() > 1)
            return Problem(command + " takes nothing after it");
        options.command = command == "--version" ? Command::Version : Command::Help;
        return ParsedCommandLine{options, std::string()};
    }
    CommandHelp const* known = FindCommand(command);
    if (known == nullptr)
        return Problem("unknown command \"" + command + "\"");
    options.command = known->command;
    // Help is asked for by an option of its own, never by an option's value (a title "-h") nor
    // by anything after "--".
    for (size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        // This scan comes before the real parsing, so "menu --bogus --help" gives the help of menu
        // instead of a complaint about --bogus.
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            options.help = true;
            return ParsedCommandLine{options, std::string()};
        }
        // In "choose --title -h 5 /tmp" this skips "-h", which stays a title.
        if (TakesValue(arguments[i]))
            ++i;
    }

    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        // An empty argument and a lone "-" are operands, as is everything after "--", which lets a
        // path begin with a dash.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json" && options.command == Command::Menu) {
            // Options are tied to their command in the conditions, so "choose --json" matches none
            // of the branches and ends as an unknown option.
            options.json = true;
        } else if (argument == "--remove" && options.command == Command::Integrate) {
            options.remove = true;
        } else if (argument == "--dry-run" && options.command == Command::Choose) {
            options.dryRun = true;
        } else if (argument == "--title" && (options.command == Command::Choose || options.command == Command::Popup)) {
            if (i + 1 >= arguments.size())
                return Problem("--title needs a title");
            // Repeated options add up in the order given, which makes the path of titles from the
            // top level down.
            options.titles.push_back(arguments[++i]);
        } else if (argument == "--from" && options.command == Command::Popup) {
            // ParseCount stores the number in options.from itself and leaves it alone on failure;
            // only the step over the argument remains to be done.
            if (i + 1 >= arguments.size() || !ParseCount(arguments[i + 1], options.from))
                return Problem("--from needs a number of items");
            ++i;
        } else if (argument == "--plugins") {
            if (i + 1 >= arguments.size())
                return Problem("--plugins needs a folder");
            // A later --plugins replaces an earlier one. An empty value is let through here and
            // refused after the loop, together with that of "--plugins=".
            options.plugInsFolder = arguments[++i];
        } else if (argument.compare(0, 10, "--plugins=") == 0) {
            // 10 is the length of "--plugins=", so the rest is the folder.
            options.plugInsFolder = argument.substr(10);
        } else if (options.command == Command::Choose && operands.empty() &&
                   ParseCommandID(argument, options.commandID)) {
            // A negative ID looks like an option, so "choose -5 /tmp" gets here and -5 becomes the
            // first operand. Once there is an operand this no longer applies: in "choose 7 -5" the
            // -5 is an unknown option.
            operands.push_back(argument);
        } else {
            return Problem("unknown option \"" + argument + "\" for " + command);
        }
    }
    if (options.plugInsFolder && options.plugInsFolder->empty())
        return Problem("--plugins needs a folder");
    // The loop accepts --plugins for every command, so the commands that load no selection's menu
    // refuse it here, along with any operand.
    if (options.command == Command::Integrate || options.command == Command::Uninstall ||
        options.command == Command::Texts) {
        if (!operands.empty() || options.plugInsFolder)
            return Problem(command + " takes no paths and no plug-ins folder");
        return ParsedCommandLine{options, std::string()};
    }

    size_t first = 0;
    if (options.command == Command::Choose) {
        // An ID that came as a plain operand, or after "--", hasn't been parsed yet; one with a
        // dash is simply read a second time to the same value.
        if (operands.empty() || !ParseCommandID(operands[0], options.commandID))
            return Problem("choose needs a command ID (a number) before the paths");
        first = 1;
    }
    // For choose the ID is left out: the operands 12, a, b give the paths a and b. The check above
    // has made sure that there is a first operand to skip.
    options.paths.assign(operands.begin() + long(first), operands.end());
    if (options.paths.empty())
        return Problem(command + " needs at least one path");
    return ParsedCommandLine{options, std::string()};
}

// Without a command, or with one that has no row in the table, such as Help or Version, the loop
// finds nothing and the general help follows.
std::string HelpText(std::optional<Command> command)
{
    for (CommandHelp const& help : kCommands) {
        if (command && help.command == *command) {
            std::string text = std::string("usage: ") + help.usage + "\n\n" + help.text;
            if (help.command == Command::Menu || help.command == Command::Choose || help.command == Command::Popup)
                text += kPlugInsOption;
            return text;
        }
    }
    std::string text =
        "cmhost plays the Finder and its Contextual Menu Manager: it loads the contextual-menu\n"
        "plug-ins, hands them the selection PATH... and shows the menu they add.\n\n";
    text += kUsage;
    text += "\nCommands:\n";
    // Names are padded to a column of 11: "menu" gets 7 spaces, "integrate" and "uninstall" 2. A
    // name longer than 11 would make the unsigned difference wrap to a huge count, so the width
    // has to grow with the names.
    for (CommandHelp const& help : kCommands)
        text += "  " + std::string(help.name) + std::string(11 - std::char_traits<char>::length(help.name), ' ') +
                help.summary + "\n";
    text += "\nOptions:\n"
            "  -h, --help     this text; after a command, that command's help\n"
            "  --version      the version of cmhost\n"
            "  --json, --dry-run, --plugins DIR, --remove: see cmhost COMMAND --help\n\n";
    text += kEnvironment;
    return text;
}
