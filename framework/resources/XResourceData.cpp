#include "framework/resources/XResourceData.h"

#include "framework/resources/StoredText.h"

#include <algorithm>
#include <string>

namespace {

// How many "%d" and "%s" a text holds, as "dds" for two "%d" and one "%s". CString::Format fills
// the first of each kind on its own, so their order is free.
std::string Placeholders(CString const& text)
{
    std::string found;
    unsigned char const* bytes = text.GetText();
    for (long i = 0; i + 1 < text.GetLength(); ++i)
        if (bytes[i] == '%' && (bytes[i + 1] == 's' || bytes[i + 1] == 'd'))
            found += char(bytes[++i]);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The tables order keys through their platform strings, which a key that is not valid Unicode
// lacks: such a key is never stored, and looking one up finds nothing without a comparison.

void XResourceData::AddString(CString const& key, CString const& text)
{
    if (IsStorableText(key))
        mStrings.insert_or_assign(key, text);
}

CString XResourceData::GetString(CString const& key)
{
    if (!IsStorableText(key))
        return key;
    auto it = mStrings.find(key);
    // An entry with empty text counts as missing, so the key itself is returned.
    if (it == mStrings.end() || it->second.GetLength() == 0)
        return key;
    return it->second;
}

void XResourceData::AddMenu(XMenu const& menu)
{
    if (IsStorableText(menu.name))
        mMenus[menu.name] = menu;
}

XMenu XResourceData::GetMenu(CString const& name)
{
    if (!IsStorableText(name))
        return XMenu();
    auto it = mMenus.find(name);
    return it == mMenus.end() ? XMenu() : it->second;
}

void XResourceData::AddMenuToMenuBar(CString const& name)
{
    if (!IsStorableText(name))
        return;
    // A repeated name keeps its first place in the bar.
    for (CString const& listed : mMenuBar)
        if (listed.Equals(name))
            return;
    mMenuBar.push_back(name);
}

std::vector<XMenu> XResourceData::GetMenuBar()
{
    std::vector<XMenu> result;
    // The menu named "*" comes first, without being listed, provided it has items.
    XMenu star = GetMenu(CString("*"));
    if (!star.items.empty())
        result.push_back(star);
    for (CString const& name : mMenuBar) {
        XMenu menu = GetMenu(name);
        // A listed menu without a definition still appears, empty but under its listed name.
        if (menu.name.GetLength() == 0)
            menu.name = name;
        result.push_back(menu);
    }
    return result;
}

void XResourceData::AddWindow(XWindow const& window)
{
    if (IsStorableText(window.name))
        mWindows[window.name] = window;
}

XWindow XResourceData::GetWindow(CString const& name)
{
    if (!IsStorableText(name))
        return XWindow();
    auto it = mWindows.find(name);
    return it == mWindows.end() ? XWindow() : it->second;
}

std::vector<CString> XResourceData::AddTranslation(XResourceData const& translation)
{
    std::vector<CString> refused;
    for (auto const& [key, text] : translation.mStrings) {
        auto const stored = mStrings.find(key);
        bool const replaces = stored != mStrings.end() && stored->second.GetLength() > 0;
        if (text.GetLength() == 0 || (replaces && Placeholders(text) != Placeholders(stored->second)))
            refused.push_back(key);
        else
            mStrings[key] = text;
    }
    for (auto const& [name, menu] : translation.mMenus)
        mMenus[name] = menu;
    for (auto const& [name, window] : translation.mWindows)
        mWindows[name] = window;
    for (CString const& name : translation.mMenuBar)
        AddMenuToMenuBar(name);
    return refused;
}
