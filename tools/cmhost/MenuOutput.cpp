#include "MenuOutput.h"

#include "OutputText.h"

namespace {

void AppendText(std::vector<MenuItem> const& items, size_t depth, std::string& out)
{
    for (MenuItem const& item : items) {
        out.append(depth * 2, ' ');
        if (item.IsDivider()) {
            out += "-\n";
            continue;
        }
        out += TerminalText(item.title);
        if (item.command)
            out += " [" + std::to_string(*item.command) + "]";
        if (item.isSubmenu)
            out += " >";
        out += '\n';
        AppendText(item.submenu, depth + 1, out);
    }
}

void AppendJSON(std::vector<MenuItem> const& items, std::vector<std::string> const* plugIns, std::string& out)
{
    out += '[';
    bool first = true;
    for (MenuItem const& item : items) {
        if (!first)
            out += ", ";
        first = false;
        out += "{\"title\": " + JSONString(item.title);
        if (item.command)
            out += ", \"command\": " + std::to_string(*item.command);
        if (item.attributes)
            out += ", \"attributes\": " + std::to_string(*item.attributes);
        if (item.isSubmenu) {
            out += ", \"submenu\": ";
            AppendJSON(item.submenu, nullptr, out);
        }
        if (plugIns != nullptr && item.plugIn < plugIns->size())
            out += ", \"plugin\": " + JSONString((*plugIns)[item.plugIn]);
        out += '}';
    }
    out += ']';
}

} // namespace

std::string MenuText(Menu const& menu)
{
    std::string out;
    AppendText(menu.items, 0, out);
    return out;
}

std::string MenuJSON(Menu const& menu)
{
    std::string out = "{\"items\": ";
    AppendJSON(menu.items, &menu.plugInIdentifiers, out);
    out += "}\n";
    return out;
}
