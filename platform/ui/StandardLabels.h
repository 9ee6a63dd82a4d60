#pragma once
// The labels of the standard alert buttons (kAlertDefaultOKText and its cancel counterpart), in
// the user's language as the bundles choose theirs; English when the table has no such language.
#include <string>

namespace platform::ui {

std::string StandardOKLabel();
std::string StandardCancelLabel();

} // namespace platform::ui
