#include "tools/cmhost/MenuOutput.h"

#include "tools/cmhost/OutputText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Indentation of depth levels, two spaces each, written eight bytes at a time: the room taken
// for a line has the few bytes past it that this may write.
char* PutIndent(char* out, size_t depth)
{
    size_t const n = depth * 2;
    for (size_t i = 0; i < n; i += 8)
        std::memcpy(out + i, "        ", 8);
    return out + n;
}

// The output as it is written: a line's room is taken at once, written through a pointer, and
// only what was written counts. It is kept as a text, or written to a stream whenever the
// buffer is full, so that a large menu never needs its whole text in memory. The buffer of a
// stream starts small and doubles up to its full size, so that a short menu touches little
// memory.
class Output {
public:
    Output() = default;
    explicit Output(std::FILE* stream) : mStream(stream), mText(kFirstStreamBuffer, '\0') {}

    // Room for at least most bytes after what has been written.
    char* Room(size_t most)
    {
        if (mText.size() - mUsed < most)
            MakeRoom(most);
        return mText.data() + mUsed;
    }
    // What was written ends at end.
    void Written(char* end) { mUsed = size_t(end - mText.data()); }
    void Add(char c) { Written(Put(Room(1), c)); }
    std::string Take()
    {
        mText.resize(mUsed);
        mUsed = 0;
        return std::move(mText);
    }
    // Hands what is buffered to the stream.
    void Flush()
    {
        if (mStream != nullptr && mUsed > 0)
            std::fwrite(mText.data(), 1, mUsed, mStream);
        mUsed = 0;
    }

    static char* Put(char* out, char c)
    {
        *out = c;
        return out + 1;
    }
    template <size_t N> static char* Put(char* out, char const (&literal)[N])
    {
        std::memcpy(out, literal, N - 1);
        return out + N - 1;
    }
    static char* Put(char* out, int32_t value) { return WriteDecimal(value, out); }

private:
    static constexpr size_t kStreamBuffer = size_t(64) << 10;
    static constexpr size_t kFirstStreamBuffer = size_t(4) << 10;

    void MakeRoom(size_t most)
    {
        if (mStream != nullptr && mText.size() >= kStreamBuffer) {
            Flush();
            if (mText.size() >= most)
                return;
        }
        mText.resize(std::max(mText.size() * 2, mUsed + most));
    }

    std::FILE* mStream = nullptr;
    std::string mText;
    size_t mUsed = 0;
};

// Room for the fixed texts and numbers of one item's line or JSON object, beside its strings.
constexpr size_t kItemRoom = 96;

// One item's line (without what its submenu holds).
template <typename Item> void AppendLine(Item const& item, size_t depth, Output& out)
{
    char* p = PutIndent(out.Room(depth * 2 + TerminalTextRoom(item.title.size()) + kItemRoom), depth);
    if (IsDivider(item.isSubmenu, item.title, item.command)) {
        out.Written(Output::Put(p, "-\n"));
        return;
    }
    p = WriteTerminalText(item.title, p);
    if (item.command) {
        p = Output::Put(p, " [");
        p = Output::Put(p, *item.command);
        p = Output::Put(p, ']');
    }
    if (item.isSubmenu)
        p = Output::Put(p, " >");
    out.Written(Output::Put(p, '\n'));
}

void AppendText(std::vector<MenuItem> const& items, size_t depth, Output& out)
{
    for (MenuItem const& item : items) {
        AppendLine(item, depth, out);
        AppendText(item.submenu, depth + 1, out);
    }
}

// An item's title and numbers, up to where its submenu would begin, and when it has one the
// start of its submenu's list.
template <typename Item> void AppendJSONHead(Item const& item, bool first, Output& out)
{
    char* p = out.Room(JSONStringRoom(item.title.size()) + kItemRoom);
    p = first ? Output::Put(p, "{\"title\": ") : Output::Put(p, ", {\"title\": ");
    p = WriteJSONString(item.title, p);
    if (item.command) {
        p = Output::Put(p, ", \"command\": ");
        p = Output::Put(p, *item.command);
    }
    if (item.attributes) {
        p = Output::Put(p, ", \"attributes\": ");
        p = Output::Put(p, *item.attributes);
    }
    if (item.isSubmenu)
        p = Output::Put(p, ", \"submenu\": [");
    out.Written(p);
}

// The end of an item: the plug-in that added it (for top-level items) and the closing brace.
void AppendJSONTail(std::string const* plugIn, Output& out)
{
    char* p = out.Room((plugIn != nullptr ? JSONStringRoom(plugIn->size()) : 0) + kItemRoom);
    if (plugIn != nullptr) {
        p = Output::Put(p, ", \"plugin\": ");
        p = WriteJSONString(*plugIn, p);
    }
    out.Written(Output::Put(p, '}'));
}

// The items of a list, without its brackets.
void AppendJSONItems(std::vector<MenuItem> const& items, std::vector<std::string> const* plugIns, Output& out)
{
    bool first = true;
    for (MenuItem const& item : items) {
        AppendJSONHead(item, first, out);
        first = false;
        if (item.isSubmenu) {
            AppendJSONItems(item.submenu, nullptr, out);
            out.Add(']');
        }
        bool const named = plugIns != nullptr && item.plugIn < plugIns->size();
        AppendJSONTail(named ? &(*plugIns)[item.plugIn] : nullptr, out);
    }
}

// The text form written item by item as the records are read.
class TextSink : public MenuSink {
public:
    explicit TextSink(Output& out) : mOut(out) {}
    void BeginPlugIn(size_t, std::string const&) override {}
    void Add(MenuRecord const& item, bool opensSubmenu) override
    {
        mTopLevel += mDepth == 0 ? 1 : 0;
        AppendLine(item, mDepth, mOut);
        if (opensSubmenu)
            ++mDepth;
    }
    void EndSubmenu() override { --mDepth; }
    size_t TopLevel() const { return mTopLevel; }

private:
    Output& mOut;
    size_t mDepth = 0;
    size_t mTopLevel = 0;
};

// The JSON form written item by item as the records are read.
class JSONSink : public MenuSink {
public:
    explicit JSONSink(Output& out) : mOut(out)
    {
        mOut.Written(Output::Put(mOut.Room(kItemRoom), "{\"items\": ["));
        mFirst.push_back(true);
    }
    void BeginPlugIn(size_t, std::string const& identifier) override { mPlugIns.push_back(identifier); }
    void Add(MenuRecord const& item, bool opensSubmenu) override
    {
        bool const topLevel = mFirst.size() == 1;
        mTopLevel += topLevel ? 1 : 0;
        AppendJSONHead(item, mFirst.back(), mOut);
        mFirst.back() = false;
        std::string const* plugIn = topLevel && item.plugIn < mPlugIns.size() ? &mPlugIns[item.plugIn] : nullptr;
        if (item.isSubmenu) {
            if (opensSubmenu) {
                mFirst.push_back(true);
                mOpen.push_back(plugIn);
                return;
            }
            mOut.Add(']');
        }
        AppendJSONTail(plugIn, mOut);
    }
    void EndSubmenu() override
    {
        mOut.Add(']');
        mFirst.pop_back();
        std::string const* plugIn = mOpen.back();
        mOpen.pop_back();
        AppendJSONTail(plugIn, mOut);
    }
    void Finish() { mOut.Written(Output::Put(mOut.Room(kItemRoom), "]}\n")); }
    size_t TopLevel() const { return mTopLevel; }

private:
    Output& mOut;
    size_t mTopLevel = 0;
    std::vector<bool> mFirst; // per open list: no item written in it yet
    std::vector<std::string const*> mOpen; // per open submenu: its item's plug-in when top-level
    std::vector<std::string> mPlugIns;
};

} // namespace

std::string MenuText(Menu const& menu)
{
    Output out;
    AppendText(menu.items, 0, out);
    return out.Take();
}

size_t WriteMenuText(PlugInHost const& host, AEDescList const& selection, std::FILE* stream)
{
    Output out(stream);
    TextSink sink(out);
    ReadMenu(host, selection, sink);
    out.Flush();
    return sink.TopLevel();
}

size_t WriteMenuJSON(PlugInHost const& host, AEDescList const& selection, std::FILE* stream)
{
    Output out(stream);
    JSONSink sink(out);
    ReadMenu(host, selection, sink);
    sink.Finish();
    out.Flush();
    return sink.TopLevel();
}

std::string MenuJSON(Menu const& menu)
{
    Output out;
    out.Written(Output::Put(out.Room(kItemRoom), "{\"items\": ["));
    AppendJSONItems(menu.items, &menu.plugInIdentifiers, out);
    out.Written(Output::Put(out.Room(kItemRoom), "]}\n"));
    return out.Take();
}
