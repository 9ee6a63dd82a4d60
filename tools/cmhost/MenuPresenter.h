#pragma once
// Shows a menu and lets the user choose one command from it: a popup menu on the desktop when
// there is a display, else a numbered menu on the terminal. The desktop toolkit is loaded only
// when the popup is shown, so that the other commands never load it.
#include "tools/cmhost/Menu.h"

#include <cstdio>
#include <memory>

// A desktop menu shows at most this many items of one submenu; a last entry ("More…" in the
// user's language, cmhost_more) shows the rest in a menu of their own. A screenful, whatever
// the size of a folder.
constexpr size_t kScreenfulOfItems = 50;

class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    // The chosen command item of items[first...] and their submenus, or null when the user
    // chose nothing.
    virtual MenuItem const* Choose(std::vector<MenuItem> const& items, size_t first) = 0;
};

// A numbered menu on a terminal: a number opens a submenu or chooses a command, 0 goes back
// (at the top it leaves), q leaves; the end of input leaves too.
std::unique_ptr<MenuPresenter> MakeTerminalPresenter(std::FILE* input, std::FILE* output);

// A popup menu at the pointer; null when no display is available.
std::unique_ptr<MenuPresenter> MakeDesktopPresenter();
