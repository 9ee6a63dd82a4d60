#pragma once
// Reading contextual-menu item lists back, and making selections, for the plug-in tests.
#include "framework/system/CAEDesc.h"

#include <string>
#include <vector>

// One line per item, two spaces of indentation per submenu level: "TITLE [ID]" for a command,
// "TITLE >" for a submenu, "-" for a divider. Titles in UTF-8.
std::string DescribeMenu(AEDesc const& list, int depth = 0);

// The title of an item record in UTF-8, and the type it was stored as.
std::string TitleOf(AEDesc const& record, DescType* type = nullptr);

// A descriptor list of alias records, one per path, as the Finder hands a selection over.
CAEDesc SelectionOf(std::vector<std::string> const& paths);
