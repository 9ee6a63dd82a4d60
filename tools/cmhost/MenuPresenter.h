#pragma once
// Shows a menu and lets the user choose one command from it: a popup menu on the desktop when
// there is a display, else a numbered menu on the terminal. The desktop toolkit is loaded only
// when the popup is shown, so that the other commands never load it.
#include "Menu.h"

#include <cstdio>
#include <memory>

class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    // The chosen command item, or null when the user chose nothing.
    virtual MenuItem const* Choose(Menu const& menu) = 0;
};

// A numbered menu on a terminal: a number opens a submenu or chooses a command, 0 goes back
// (at the top it leaves), q leaves; the end of input leaves too.
std::unique_ptr<MenuPresenter> MakeTerminalPresenter(std::FILE* input, std::FILE* output);

// A popup menu at the pointer; null when no display is available.
std::unique_ptr<MenuPresenter> MakeDesktopPresenter();
