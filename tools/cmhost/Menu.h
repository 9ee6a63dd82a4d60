#pragma once
// The menu that the plug-ins build for a selection, read back from their item records.
#include "tools/cmhost/PlugInHost.h"

#include "carbon/AppleEvents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A divider is an item titled "-" that opens no submenu and carries command ID 0 (or none): a
// folder named "-" is an entry with its own ID.
inline bool IsDivider(bool isSubmenu, std::string_view title, std::optional<int32_t> const& command)
{
    return !isSubmenu && title == "-" && command.value_or(0) == 0;
}

struct MenuItem {
    std::string title; // UTF-8
    std::optional<int32_t> command;
    std::optional<int32_t> attributes;
    bool isSubmenu = false;
    std::vector<MenuItem> submenu;
    size_t plugIn = 0; // the plug-in that added the item

    bool IsDivider() const { return ::IsDivider(isSubmenu, title, command); }
};

struct Menu {
    std::vector<MenuItem> items;
    std::vector<std::string> plugInIdentifiers;
};

// One item as the plug-in's records are read, valid during the call that hands it on.
struct MenuRecord {
    std::string_view title; // UTF-8
    std::optional<int32_t> command;
    std::optional<int32_t> attributes;
    bool isSubmenu = false;
    size_t plugIn = 0;
};

// Receives the items in menu order, depth first.
class MenuSink {
public:
    virtual ~MenuSink() = default;
    // A new plug-in's items follow (index counts from 0).
    virtual void BeginPlugIn(size_t index, std::string const& identifier) = 0;
    // An item; when opensSubmenu, the items of its submenu follow, then EndSubmenu.
    virtual void Add(MenuRecord const& item, bool opensSubmenu) = 0;
    virtual void EndSubmenu() = 0;
};

// Asks every plug-in to examine the selection and hands its items to sink as they are read;
// problems with a plug-in's records go to stderr.
void ReadMenu(PlugInHost const& host, AEDescList const& selection, MenuSink& sink);

// The same, kept as a menu.
Menu BuildMenu(PlugInHost const& host, AEDescList const& selection);

// The first item in menu order, depth first, that carries the command ID; null when none does
// or the ID is 0 (the ID of dividers).
MenuItem const* FindCommand(Menu const& menu, int32_t commandID);

// An entry named by its path of titles, top level first: the command item at that path,
// preferring one that carries commandID when several items share the path; null when the path
// leads to no command.
MenuItem const* FindEntry(Menu const& menu, std::vector<std::string> const& titles, int32_t commandID);

// The submenu item at that path of titles; null when there is none.
MenuItem const* FindSubmenu(Menu const& menu, std::vector<std::string> const& titles);

// Tells every plug-in that the menu has closed.
void CleanUpMenu(PlugInHost const& host);
