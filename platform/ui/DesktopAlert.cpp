// The standard alert as a dialog on the desktop, through the desktop module.
#include "ui/AlertPresenter.h"
#include "ui/DesktopSession.h"

namespace platform::ui {

bool DesktopAvailable()
{
    return DesktopWithDisplay() != nullptr;
}

std::optional<int> PresentOnDesktop(AlertContent const& alert)
{
    DesktopModule const* desktop = DesktopWithDisplay();
    if (desktop == nullptr)
        return std::nullopt;
    // The strings are lent, not copied: the pointers refer to alert's own storage, which lasts
    // through the RunAlert call below. A null explanation or cancel stands for one that is absent.
    DesktopAlert shown{};
    shown.kind = alert.kind;
    shown.message = alert.message.c_str();
    shown.explanation = alert.explanation ? alert.explanation->c_str() : nullptr;
    shown.ok = alert.ok.c_str();
    shown.cancel = alert.cancel ? alert.cancel->c_str() : nullptr;
    shown.movable = alert.movable;
    shown.sound = alert.sound;
    shown.cursor = CurrentCursorName();
    int const item = desktop->RunAlert(&shown);
    // Any other result is reported as an alert that could not be shown, so callers see only 1, 2
    // or nothing.
    if (item == 1 || item == 2)
        return item;
    return std::nullopt;
}

} // namespace platform::ui
