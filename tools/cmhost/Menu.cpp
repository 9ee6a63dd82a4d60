/*
 * Asks the plug-ins one after another for their items and turns the platform's callbacks into
 * calls on a MenuSink. ReadMenu drives this with one Reader per plug-in; under BuildMenu the sink
 * is a TreeSink, which keeps the items as a Menu. The lookups walk that tree and return pointers
 * into the caller's Menu, which must stay alive and unchanged while they are used. ReadMenu and
 * BuildMenu do not call CleanUpMenu, so telling the plug-ins that the menu has closed is left to
 * the caller.
 */
#include "tools/cmhost/Menu.h"

#include "tools/cmhost/Diagnostics.h"

#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

namespace {

// Deeper submenus than this are cut off; no menu a person can walk is nested further.
constexpr int kMaximumDepth = 64;

// Hands the records of one plug-in's item list to a sink as the platform reads them.
class Reader {
public:
    Reader(std::string plugIn, size_t index, MenuSink& sink) : mPlugIn(std::move(plugIn)), mIndex(index), mSink(sink)
    {
    }

    void Read(AEDescList const& list)
    {
        // The callbacks are static, so this object travels as the refCon and each of them casts it
        // back.
        PlatformCMItemReader reader{this, Item, EndSubmenu, BadItem, BadList};
        OSStatus err = PlatformCMReadItems(&list, &reader);
        if (err != noErr)
            ListUnreadable(err);
    }

private:
    static Boolean Item(void* refCon, long depth, long, PlatformCMItemRecord const* record)
    {
        auto* self = static_cast<Reader*>(refCon);
        MenuRecord item;
        item.plugIn = self->mIndex;
        // The view borrows the record's bytes, so a sink that keeps the title must copy it. A null
        // title leaves it empty.
        if (record->title != nullptr)
            item.title = std::string_view(record->title, record->titleLength);
        // An absent ID stays empty rather than becoming 0, so that output can tell the two apart.
        if (record->hasCommandID)
            item.command = record->commandID;
        if (record->hasAttributes)
            item.attributes = record->attributes;
        item.isSubmenu = record->hasSubmenu;
        bool opens = record->hasSubmenu;
        // A submenu item at depth 63 may still open; at depth 64 it is handed on with isSubmenu
        // set but opens false, so it shows as a submenu without contents.
        if (opens && depth >= kMaximumDepth) {
            opens = false;
            if (!self->mReportedDepth) {
                self->mReportedDepth = true;
                Diagnose(self->mPlugIn + ": submenus nested deeper than " + std::to_string(kMaximumDepth) +
                         " levels are left out");
            }
        }
        // The sink and the platform get the same answer, which keeps the sink's open lists in step
        // with the reading.
        self->mSink.Add(item, opens);
        return opens;
    }

    static void EndSubmenu(void* refCon, long)
    {
        static_cast<Reader*>(refCon)->mSink.EndSubmenu();
    }

    // Only reports: the sink hears nothing of the bad record, so the menu simply lacks that item.
    static void BadItem(void* refCon, long, long index, OSStatus error)
    {
        auto* self = static_cast<Reader*>(refCon);
        Diagnose(self->mPlugIn + ": item " + std::to_string(index) + " is not a menu item record (error " +
                 std::to_string(error) + ")");
    }

    static void BadList(void* refCon, long, OSStatus error)
    {
        static_cast<Reader*>(refCon)->ListUnreadable(error);
    }

    void ListUnreadable(OSStatus error)
    {
        Diagnose(mPlugIn + ": its item list cannot be read (error " + std::to_string(error) + ")");
    }

    std::string mPlugIn;
    size_t mIndex;
    MenuSink& mSink;
    // Limits the depth message to one per plug-in, since ReadMenu makes a new Reader for each.
    bool mReportedDepth = false;
};

// Keeps the items as a menu.
class TreeSink : public MenuSink {
public:
    explicit TreeSink(Menu& menu) : mMenu(menu) { mLists.push_back(&menu.items); }

    void BeginPlugIn(size_t, std::string const& identifier) override { mMenu.plugInIdentifiers.push_back(identifier); }

    void Add(MenuRecord const& record, bool opensSubmenu) override
    {
        std::vector<MenuItem>& items = *mLists.back();
        // The pointer to this item's submenu stays good while it is open: items that follow go
        // into the submenu, and this list can grow and move its elements only after EndSubmenu.
        MenuItem& item = items.emplace_back(); // filled in place
        item.plugIn = record.plugIn;
        item.title.assign(record.title);
        item.command = record.command;
        item.attributes = record.attributes;
        item.isSubmenu = record.isSubmenu;
        // The new item's submenu receives the items that follow, until its end.
        if (opensSubmenu)
            mLists.push_back(&item.submenu);
    }

    // Must pair with an Add that opened a submenu; an extra call would drop the top-level list and
    // leave the next Add without one.
    void EndSubmenu() override { mLists.pop_back(); }

private:
    Menu& mMenu;
    // The list that receives the next item: the top level, then each open submenu.
    std::vector<std::vector<MenuItem>*> mLists;
};

MenuItem const* Find(std::vector<MenuItem> const& items, int32_t commandID)
{
    for (MenuItem const& item : items) {
        if (item.command && *item.command == commandID)
            return &item;
        // An item is tested before its submenu, so a parent that carries the ID wins over its
        // descendants.
        if (MenuItem const* found = Find(item.submenu, commandID))
            return found;
    }
    return nullptr;
}

// The first item at titles[level...] below items that is a submenu (wantSubmenu) or a command
// (carrying commandID unless it is 0), depth first.
MenuItem const* FindAt(std::vector<MenuItem> const& items, std::vector<std::string> const& titles, size_t level,
                       bool wantSubmenu, int32_t commandID)
{
    // Needs at least one title, which both callers check first.
    bool const last = level + 1 == titles.size();
    for (MenuItem const& item : items) {
        if (item.title != titles[level])
            continue;
        if (last) {
            // A submenu item that also carries a command ID does not count as a command here.
            bool const fits = wantSubmenu ? item.isSubmenu
                                          : !item.isSubmenu && item.command && *item.command != 0 &&
                                                (commandID == 0 || *item.command == commandID);
            if (fits)
                return &item;
        } else if (item.isSubmenu) {
            // A miss goes on to the next item of the same title. With two submenus "A" of which
            // only the second holds "B", the path A, B is still found.
            if (MenuItem const* found = FindAt(item.submenu, titles, level + 1, wantSubmenu, commandID))
                return found;
        }
    }
    return nullptr;
}

} // namespace

void ReadMenu(PlugInHost const& host, AEDescList const& selection, MenuSink& sink)
{
    for (size_t index = 0; index < host.Count(); ++index) {
        std::string const identifier = host.Identifier(index);
        // Called even when the examination then fails, so that a sink storing identifiers in order
        // can look them up by an item's plugIn index.
        sink.BeginPlugIn(index, identifier);
        AEDescList items;
        OSStatus status = PlatformCMExamineContext(host.Set(), ItemCount(index), &selection, &items);
        // Used for messages only: without an identifier, index 0 is reported as "plug-in 1", while
        // the sink gets the empty identifier.
        std::string const name = identifier.empty() ? "plug-in " + std::to_string(index + 1) : identifier;
        if (status != noErr) {
            Diagnose(name + ": examining the selection failed (error " + std::to_string(status) + ")");
        } else {
            Reader(name, index, sink).Read(items);
        }
        static_cast<void>(AEDisposeDesc(&items)); // what was read has been used
    }
}

Menu BuildMenu(PlugInHost const& host, AEDescList const& selection)
{
    Menu menu;
    TreeSink sink(menu);
    ReadMenu(host, selection, sink);
    return menu;
}

MenuItem const* FindCommand(Menu const& menu, int32_t commandID)
{
    if (commandID == 0)
        return nullptr;
    return Find(menu.items, commandID);
}

void CleanUpMenu(PlugInHost const& host)
{
    for (size_t index = 0; index < host.Count(); ++index)
        PlatformCMPostMenuCleanup(host.Set(), ItemCount(index));
}

MenuItem const* FindEntry(Menu const& menu, std::vector<std::string> const& titles, int32_t commandID)
{
    if (titles.empty())
        return nullptr;
    // The exact ID is tried over the whole tree before any other match. With two "Open" commands
    // numbered 5 and 9, asking for 9 gives the second, and asking for 7 falls back to the first.
    if (MenuItem const* same = commandID != 0 ? FindAt(menu.items, titles, 0, false, commandID) : nullptr)
        return same;
    return FindAt(menu.items, titles, 0, false, 0);
}

MenuItem const* FindSubmenu(Menu const& menu, std::vector<std::string> const& titles)
{
    return titles.empty() ? nullptr : FindAt(menu.items, titles, 0, true, 0);
}
