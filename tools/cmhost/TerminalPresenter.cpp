/*
 * Lets someone pick a menu item by typing numbers at a terminal. Choose keeps a stack of open
 * levels; each round it numbers the innermost one, prints it, reads a line and then descends, goes
 * back, asks again or returns. Numbered and Show walk the same items from the same start and skip
 * dividers alike, so a printed number is the position in the numbered vector plus one. The stack
 * and the result point into the caller's items, which must outlive them.
 */
#include "tools/cmhost/MenuPresenter.h"

#include "tools/cmhost/OutputText.h"
#include "tools/cmhost/Texts.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TerminalPresenter : public MenuPresenter {
public:
    TerminalPresenter(std::FILE* input, std::FILE* output) : mInput(input), mOutput(output) {}

    MenuItem const* Choose(std::vector<MenuItem> const& items, size_t first) override;

private:
    struct Level {
        std::string title;
        std::vector<MenuItem> const* items;
        size_t first; // the first item shown
    };

    // The items that can be chosen at one level, in the order they are numbered.
    static std::vector<MenuItem const*> Numbered(Level const& level);
    void Show(std::vector<Level> const& path, std::vector<MenuItem const*> const& numbered);
    bool ReadLine(std::string& line);
    void Write(std::string const& text) { std::fputs(text.c_str(), mOutput); }

    std::FILE* mInput;
    std::FILE* mOutput;
};

std::vector<MenuItem const*> TerminalPresenter::Numbered(Level const& level)
{
    std::vector<MenuItem const*> numbered;
    for (size_t n = level.first; n < level.items->size(); ++n) {
        if (!(*level.items)[n].IsDivider())
            numbered.push_back(&(*level.items)[n]);
    }
    return numbered;
}

void TerminalPresenter::Show(std::vector<Level> const& path, std::vector<MenuItem const*> const& numbered)
{
    std::string heading;
    for (Level const& level : path)
        heading += (heading.empty() ? "" : " > ") + TerminalText(level.title);
    Write("\n" + heading + "\n");
    size_t number = 0;
    std::vector<MenuItem> const& items = *path.back().items;
    for (size_t n = path.back().first; n < items.size(); ++n) {
        MenuItem const& item = items[n];
        if (item.IsDivider()) {
            Write("     -\n");
            continue;
        }
        char label[16];
        std::snprintf(label, sizeof label, "%4zu ", ++number);
        Write(label + TerminalText(item.title) + (item.isSubmenu ? " >" : "") + "\n");
    }
    if (numbered.empty())
        Write("     " + Text("cmhost_terminal_nothing") + "\n");
    Write(Text(path.size() > 1 ? "cmhost_terminal_prompt" : "cmhost_terminal_prompt_top") + " ");
    // The prompt ends without a newline, so a line-buffered output could hold it back while
    // ReadLine waits.
    std::fflush(mOutput);
}

bool TerminalPresenter::ReadLine(std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(mInput)) != EOF && c != '\n')
        line += char(c);
    // A last line that lacks its newline still counts; false means the input ended with nothing
    // read.
    if (c == EOF && line.empty())
        return false;
    size_t const start = line.find_first_not_of(" \t\r");
    size_t const end = line.find_last_not_of(" \t\r");
    line = start == std::string::npos ? std::string() : line.substr(start, end - start + 1);
    return true;
}

MenuItem const* TerminalPresenter::Choose(std::vector<MenuItem> const& items, size_t first)
{
    std::vector<Level> path{{Text("cmhost_terminal_menu"), &items, first}};
    for (;;) {
        std::vector<MenuItem const*> const numbered = Numbered(path.back());
        Show(path, numbered);
        std::string line;
        if (!ReadLine(line)) {
            Write("\n");
            return nullptr;
        }
        if (line == "q" || line == "Q")
            return nullptr;
        if (line.empty())
            continue;
        // strtoul reports overflow through errno but does not clear it on success, so an older
        // error would pass for one here.
        errno = 0;
        char* end = nullptr;
        unsigned long const choice = std::strtoul(line.c_str(), &end, 10);
        // strtoul takes a sign and would wrap "-1" to a huge value, so signs are refused; "2x"
        // stops at the x and fails the *end test. With three numbered items 4 is refused, while 0
        // passes.
        if (errno != 0 || end == nullptr || *end != '\0' || line[0] == '-' || line[0] == '+' ||
            choice > numbered.size()) {
            Write(Text("cmhost_terminal_no_item", TerminalText(line)) + "\n");
            continue;
        }
        // 0 closes the innermost level; at the top it leaves without a choice.
        if (choice == 0) {
            if (path.size() == 1)
                return nullptr;
            path.pop_back();
            continue;
        }
        MenuItem const* item = numbered[choice - 1];
        // A submenu is shown from its first item, since the caller's first applies to the top
        // level alone.
        if (item->isSubmenu)
            path.push_back({item->title, &item->submenu, 0});
        else if (item->command)
            return item;
        else
            Write(Text("cmhost_terminal_no_command") + "\n");
    }
}

} // namespace

std::unique_ptr<MenuPresenter> MakeTerminalPresenter(std::FILE* input, std::FILE* output)
{
    return std::make_unique<TerminalPresenter>(input, output);
}
