#pragma once
// What a standard alert needs from whatever shows it: its texts and buttons in UTF-8, and the
// chosen item back. The terminal presenter is built in; a desktop presenter slots in beside it.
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

// Whether this process has a controlling terminal to prompt on.
bool TerminalAvailable();

// Shows the alert and returns the chosen item (1 or 2), or nothing when it cannot be shown.
std::optional<int> PresentOnTerminal(AlertContent const& alert);

} // namespace platform::ui
