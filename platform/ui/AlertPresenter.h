#pragma once
// What a standard alert needs from whatever shows it: its texts and buttons in UTF-8, and the
// chosen item back. Two presenters: a dialog on the desktop when there is a display, else a
// prompt on the controlling terminal. Scripted answers come before both.
#include <optional>
#include <string>

namespace platform::ui {

struct AlertContent {
    int kind = 1;       // 0 stop, 1 note, 2 caution, 3 plain
    std::string message;
    std::optional<std::string> explanation;
    std::string ok;     // the default button's label (item 1)
    std::optional<std::string> cancel; // the cancel button's label (item 2), when there is one
    bool movable = false;
    bool sound = false; // the alert sound was played for this alert
};

// Whether a display is available for dialogs (the toolkit is started to find out).
bool DesktopAvailable();

// Shows the alert as a dialog and returns the chosen item (1 or 2), or nothing when it cannot
// be shown.
std::optional<int> PresentOnDesktop(AlertContent const& alert);

// Whether this process has a controlling terminal to prompt on.
bool TerminalAvailable();

// Shows the alert and returns the chosen item (1 or 2), or nothing when it cannot be shown.
std::optional<int> PresentOnTerminal(AlertContent const& alert);

} // namespace platform::ui
