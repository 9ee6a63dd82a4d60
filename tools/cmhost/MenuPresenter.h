#pragma once
// Shows a menu and lets the user choose one command from it. The terminal form is built in; a
// desktop form (a popup menu) takes the same place, loaded only when it is used, so that the
// other commands never load a desktop toolkit.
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
