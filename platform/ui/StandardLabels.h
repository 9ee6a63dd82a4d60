#pragma once
// The platform's own words in an alert, in the user's language as the bundles choose theirs
// (English when the table lacks it): the labels of the standard buttons (kAlertDefaultOKText and
// its cancel counterpart), and the kind and the prompt of an alert on a terminal.
#include <string>

namespace platform::ui {

std::string StandardOKLabel();
std::string StandardCancelLabel();
// "stop", "note", "caution" or "alert" for the alert kinds 0 to 3.
std::string TerminalAlertKind(int kind);
// What a terminal alert asks, with one button or with two.
std::string TerminalAlertPrompt(bool hasCancel);

} // namespace platform::ui
