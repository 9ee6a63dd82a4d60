#pragma once
// Every test program runs away from the user's own home and desktop session. Before its tests
// run, HOME, the XDG base folders and XDG_RUNTIME_DIR point into a fresh temporary folder of the
// program's own, removed when the program ends; the session bus address leads nowhere and no
// display is named. Whatever a test starts inherits this, so nothing can write into the user's
// home or reach the user's bus or display; a test that needs a bus or a display starts a private
// one of its own (tests/desktop).
//
// The file PrivateSession.cpp is compiled into every program that links test_support.
#include <string>

// The folder that stands for the program's home (HOME).
std::string const& PrivateHome();
