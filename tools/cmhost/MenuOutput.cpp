#include "MenuOutput.h"

#include "OutputText.h"

#include <cstdint>
#include <cstring>

namespace {

// The decimal form of value, as std::to_string writes it, put just before end; returns where
// it starts. Room for 11 characters before end is needed.
char* DecimalBefore(char* end, int32_t value)
{
    char* p = end;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return p;
}

// A piece of a line put together before it is appended at once: at most the fixed texts and
// numbers between two strings of an item.
class Piece {
public:
    void Add(char const* text, size_t length)
    {
        std::memcpy(mEnd, text, length);
        mEnd += length;
    }
    template <size_t N> void Add(char const (&literal)[N]) { Add(literal, N - 1); }
    void Add(int32_t value)
    {
        char digits[11];
        char* const end = digits + sizeof digits;
        char* const start = DecimalBefore(end, value);
        Add(start, size_t(end - start));
    }
    void AppendTo(std::string& out)
    {
        out.append(mText, size_t(mEnd - mText));
        mEnd = mText;
    }

private:
    char mText[96];
    char* mEnd = mText;
};

void AppendText(std::vector<MenuItem> const& items, size_t depth, std::string& out)
{
    for (MenuItem const& item : items) {
        if (depth > 0)
            out.append(depth * 2, ' ');
        if (item.IsDivider()) {
            out.append("-\n", 2);
            continue;
        }
        AppendTerminalText(item.title, out);
        Piece rest;
        if (item.command) {
            rest.Add(" [");
            rest.Add(*item.command);
            rest.Add("]");
        }
        if (item.isSubmenu)
            rest.Add(" >");
        rest.Add("\n");
        rest.AppendTo(out);
        AppendText(item.submenu, depth + 1, out);
    }
}

void AppendJSON(std::vector<MenuItem> const& items, std::vector<std::string> const* plugIns, std::string& out)
{
    out += '[';
    bool first = true;
    Piece piece;
    for (MenuItem const& item : items) {
        if (first)
            piece.Add("{\"title\": ");
        else
            piece.Add(", {\"title\": ");
        first = false;
        piece.AppendTo(out);
        AppendJSONString(item.title, out);
        if (item.command) {
            piece.Add(", \"command\": ");
            piece.Add(*item.command);
        }
        if (item.attributes) {
            piece.Add(", \"attributes\": ");
            piece.Add(*item.attributes);
        }
        if (item.isSubmenu) {
            piece.Add(", \"submenu\": ");
            piece.AppendTo(out);
            AppendJSON(item.submenu, nullptr, out);
        }
        if (plugIns != nullptr && item.plugIn < plugIns->size()) {
            piece.Add(", \"plugin\": ");
            piece.AppendTo(out);
            AppendJSONString((*plugIns)[item.plugIn], out);
        }
        piece.Add("}");
        piece.AppendTo(out);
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
