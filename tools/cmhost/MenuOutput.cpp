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
        AppendTerminalText(item.title, out);
        if (item.command) {
            out += " [";
            out += std::to_string(*item.command);
            out += ']';
        }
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
        out += "{\"title\": ";
        AppendJSONString(item.title, out);
        if (item.command) {
            out += ", \"command\": ";
            out += std::to_string(*item.command);
        }
        if (item.attributes) {
            out += ", \"attributes\": ";
            out += std::to_string(*item.attributes);
        }
        if (item.isSubmenu) {
            out += ", \"submenu\": ";
            AppendJSON(item.submenu, nullptr, out);
        }
        if (plugIns != nullptr && item.plugIn < plugIns->size()) {
            out += ", \"plugin\": ";
            AppendJSONString((*plugIns)[item.plugIn], out);
        }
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
