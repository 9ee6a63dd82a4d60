#pragma once
// The menu printed for people and for programs.
#include "tools/cmhost/Menu.h"

#include <cstdio>
#include <string>

// One line per item, two spaces of indentation per submenu level: a command is "TITLE [ID]", a
// submenu "TITLE >" ("TITLE [ID] >" when the submenu's parent item is a command too), a
// divider "-", an item with neither command nor submenu its title alone. Titles are escaped for
// the terminal.
std::string MenuText(Menu const& menu);

// {"items": [ITEM, ...]}: a command {"title": T, "command": ID}, a divider {"title": "-",
// "command": 0}, a submenu {"title": T, "submenu": [...]} with "command" and "attributes" when
// the record has them; top-level items also carry "plugin", the bundle identifier.
std::string MenuJSON(Menu const& menu);

// The same texts written to stream as the plug-ins' records are read, in pieces of a bounded
// size, without keeping the menu or its text; each answers the number of top-level items.
size_t WriteMenuText(PlugInHost const& host, AEDescList const& selection, std::FILE* stream);
size_t WriteMenuJSON(PlugInHost const& host, AEDescList const& selection, std::FILE* stream);
