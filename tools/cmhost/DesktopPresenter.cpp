#include "MenuPresenter.h"

#include "carbon/Desktop.h"

#include <deque>
#include <vector>

namespace {

// The menu as a desktop popup menu at the pointer.
class DesktopPresenter : public MenuPresenter {
public:
    MenuItem const* Choose(Menu const& menu) override;

private:
    PlatformMenuEntry const* Entries(std::vector<MenuItem> const& items);

    std::deque<std::vector<PlatformMenuEntry>> mLevels; // a deque keeps its elements in place
};

PlatformMenuEntry const* DesktopPresenter::Entries(std::vector<MenuItem> const& items)
{
    mLevels.emplace_back(items.size());
    std::vector<PlatformMenuEntry>& level = mLevels.back();
    for (size_t n = 0; n < items.size(); ++n) {
        MenuItem const& item = items[n];
        PlatformMenuEntry& entry = level[n];
        entry.title = item.title.c_str();
        entry.refCon = &item;
        entry.submenu = nullptr;
        entry.submenuCount = 0;
        if (item.IsDivider()) {
            entry.kind = kPlatformMenuDivider;
        } else if (item.isSubmenu) {
            entry.kind = kPlatformMenuSubmenu;
            entry.submenuCount = ItemCount(item.submenu.size());
            entry.submenu = Entries(item.submenu);
        } else {
            entry.kind = item.command ? kPlatformMenuCommand : kPlatformMenuInactive;
        }
    }
    return level.data();
}

MenuItem const* DesktopPresenter::Choose(Menu const& menu)
{
    mLevels.clear();
    PlatformMenuEntry const* entries = Entries(menu.items);
    PlatformMenuEntry const* chosen = nullptr;
    if (PlatformDesktopPopUpMenu(entries, ItemCount(menu.items.size()), &chosen) != 0 || chosen == nullptr)
        return nullptr;
    return static_cast<MenuItem const*>(chosen->refCon);
}

} // namespace

std::unique_ptr<MenuPresenter> MakeDesktopPresenter()
{
    if (!PlatformDesktopAvailable())
        return nullptr;
    return std::make_unique<DesktopPresenter>();
}
