#pragma once
// The resource store: a string table, menus, the menu bar and windows, filled file after file
// by the XML resource parser. A string lookup never fails: a key without text is its own text.
// A key that is not valid Unicode is never stored and never found.
#include "framework/core/CString.h"
#include "framework/resources/XObject.h"

#include <map>
#include <vector>

// Orders keys as the store's tables do: by CString::Compare, so canonically equivalent keys
// are one key.
struct CStringOrder {
    bool operator()(CString const& a, CString const& b) const { return a.Compare(b) < 0; }
};

class XResourceData {
public:
    XResourceData() = default;

    void AddString(CString const& key, CString const& text);
    CString GetString(CString const& key);

    void AddMenu(XMenu const& menu);
    XMenu GetMenu(CString const& name);
    void AddMenuToMenuBar(CString const& name);
    std::vector<XMenu> GetMenuBar();

    void AddWindow(XWindow const& window);
    XWindow GetWindow(CString const& name);

    // Takes over what one language's file defines, over the base texts stored already: its
    // menus, windows and menu-bar entries, and each text that is not empty and holds as many
    // "%s" and "%d" as the text it replaces. A text that is refused keeps the one stored, so a
    // bad translation never takes a text away; its key is returned.
    std::vector<CString> AddTranslation(XResourceData const& translation);

private:
    std::vector<CString> mMenuBar;
    std::map<CString, XMenu, CStringOrder> mMenus;
    std::map<CString, CString, CStringOrder> mStrings;
    std::map<CString, XWindow, CStringOrder> mWindows;
};
