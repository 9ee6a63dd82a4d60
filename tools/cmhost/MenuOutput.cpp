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

// One item's line (without what its submenu holds).
template <typename Item> void AppendLine(Item const& item, size_t depth, std::string& out)
{
    if (depth > 0)
        out.append(depth * 2, ' ');
    if (IsDivider(item.isSubmenu, item.title, item.command)) {
        out.append("-\n", 2);
        return;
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
}

void AppendText(std::vector<MenuItem> const& items, size_t depth, std::string& out)
{
    for (MenuItem const& item : items) {
        AppendLine(item, depth, out);
        AppendText(item.submenu, depth + 1, out);
    }
}

// An item's title and numbers, up to where its submenu would begin.
template <typename Item> void AppendJSONHead(Item const& item, bool first, Piece& piece, std::string& out)
{
    if (first)
        piece.Add("{\"title\": ");
    else
        piece.Add(", {\"title\": ");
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
}

// The end of an item: the plug-in that added it (for top-level items) and the closing brace.
void AppendJSONTail(std::string const* plugIn, Piece& piece, std::string& out)
{
    if (plugIn != nullptr) {
        piece.Add(", \"plugin\": ");
        piece.AppendTo(out);
        AppendJSONString(*plugIn, out);
    }
    piece.Add("}");
    piece.AppendTo(out);
}

void AppendJSON(std::vector<MenuItem> const& items, std::vector<std::string> const* plugIns, std::string& out)
{
    out += '[';
    bool first = true;
    Piece piece;
    for (MenuItem const& item : items) {
        AppendJSONHead(item, first, piece, out);
        first = false;
        if (item.isSubmenu) {
            piece.Add(", \"submenu\": ");
            piece.AppendTo(out);
            AppendJSON(item.submenu, nullptr, out);
        }
        bool const named = plugIns != nullptr && item.plugIn < plugIns->size();
        AppendJSONTail(named ? &(*plugIns)[item.plugIn] : nullptr, piece, out);
    }
    out += ']';
}

// The text form written item by item as the records are read.
class TextSink : public MenuSink {
public:
    void BeginPlugIn(size_t, std::string const&) override {}
    void Add(MenuRecord const& item, bool opensSubmenu) override
    {
        AppendLine(item, mDepth, mOut);
        if (opensSubmenu)
            ++mDepth;
    }
    void EndSubmenu() override { --mDepth; }
    std::string& Text() { return mOut; }

private:
    std::string mOut;
    size_t mDepth = 0;
};

// The JSON form written item by item as the records are read.
class JSONSink : public MenuSink {
public:
    JSONSink() : mOut("{\"items\": [") { mFirst.push_back(true); }
    void BeginPlugIn(size_t, std::string const& identifier) override { mPlugIns.push_back(identifier); }
    void Add(MenuRecord const& item, bool opensSubmenu) override
    {
        bool const topLevel = mFirst.size() == 1;
        AppendJSONHead(item, mFirst.back(), mPiece, mOut);
        mFirst.back() = false;
        std::string const* plugIn = topLevel && item.plugIn < mPlugIns.size() ? &mPlugIns[item.plugIn] : nullptr;
        if (item.isSubmenu) {
            mPiece.Add(", \"submenu\": [");
            mPiece.AppendTo(mOut);
            if (opensSubmenu) {
                mFirst.push_back(true);
                mOpen.push_back(plugIn);
                return;
            }
            mOut += ']';
        }
        AppendJSONTail(plugIn, mPiece, mOut);
    }
    void EndSubmenu() override
    {
        mOut += ']';
        mFirst.pop_back();
        std::string const* plugIn = mOpen.back();
        mOpen.pop_back();
        AppendJSONTail(plugIn, mPiece, mOut);
    }
    std::string& Text()
    {
        mOut += "]}\n";
        return mOut;
    }

private:
    std::string mOut;
    Piece mPiece;
    std::vector<bool> mFirst; // per open list: no item written in it yet
    std::vector<std::string const*> mOpen; // per open submenu: its item's plug-in when top-level
    std::vector<std::string> mPlugIns;
};

} // namespace

std::string MenuText(Menu const& menu)
{
    std::string out;
    AppendText(menu.items, 0, out);
    return out;
}

std::string MenuTextOf(PlugInHost const& host, AEDescList const& selection)
{
    TextSink sink;
    ReadMenu(host, selection, sink);
    return std::move(sink.Text());
}

std::string MenuJSONOf(PlugInHost const& host, AEDescList const& selection)
{
    JSONSink sink;
    ReadMenu(host, selection, sink);
    return std::move(sink.Text());
}

std::string MenuJSON(Menu const& menu)
{
    std::string out = "{\"items\": ";
    AppendJSON(menu.items, &menu.plugInIdentifiers, out);
    out += "}\n";
    return out;
}
