#include "tools/cmhost/MenuPresenter.h"

#include "tools/cmhost/Texts.h"

#include "carbon/Desktop.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// The menu as a desktop popup menu at the pointer. No submenu shows more than a screenful of
// items: its last entry shows the rest in a new popup menu, so that a folder of thousands of
// subfolders costs the toolkit no more than a few screenfuls of widgets.
class DesktopPresenter : public MenuPresenter {
public:
    MenuItem const* Choose(std::vector<MenuItem> const& items, size_t first) override;

private:
    // What an entry stands for: a menu item, or the rest of a submenu from an item on.
    struct Choice {
        MenuItem const* item;
        std::vector<MenuItem> const* rest;
        size_t from;
    };

    PlatformMenuEntry const* Entries(std::vector<MenuItem> const& items, size_t first, ItemCount& count);

    // The title of the entry that shows the rest, in the user's language.
    std::string const mMore = Text("cmhost_more");
    // Deques keep their elements in place while they grow.
    std::deque<std::vector<PlatformMenuEntry>> mLevels;
    std::deque<Choice> mChoices;
};

PlatformMenuEntry const* DesktopPresenter::Entries(std::vector<MenuItem> const& items, size_t first,
                                                   ItemCount& count)
{
    first = std::min(first, items.size());
    size_t const shown = std::min(items.size() - first, kScreenfulOfItems);
    bool const more = first + shown < items.size();
    mLevels.emplace_back(shown + (more ? 1 : 0));
    std::vector<PlatformMenuEntry>& level = mLevels.back();
    for (size_t n = 0; n < shown; ++n) {
        MenuItem const& item = items[first + n];
        PlatformMenuEntry& entry = level[n];
        entry.title = item.title.c_str();
        entry.refCon = &mChoices.emplace_back(Choice{&item, nullptr, 0});
        entry.submenu = nullptr;
        entry.submenuCount = 0;
        // The plug-ins' entries stand for folders.
        entry.icon = item.IsDivider() || (!item.isSubmenu && !item.command) ? nullptr : "folder";
        if (item.IsDivider()) {
            entry.kind = kPlatformMenuDivider;
        } else if (item.isSubmenu) {
            entry.kind = kPlatformMenuSubmenu;
            entry.submenu = Entries(item.submenu, 0, entry.submenuCount);
        } else {
            entry.kind = item.command ? kPlatformMenuCommand : kPlatformMenuInactive;
        }
    }
    if (more)
        level.back() = PlatformMenuEntry{mMore.c_str(), kPlatformMenuCommand, nullptr, 0,
                                         &mChoices.emplace_back(Choice{nullptr, &items, first + shown}), nullptr};
    count = ItemCount(level.size());
    return level.data();
}

MenuItem const* DesktopPresenter::Choose(std::vector<MenuItem> const& items, size_t first)
{
    std::vector<MenuItem> const* list = &items;
    for (;;) {
        mLevels.clear();
        mChoices.clear();
        ItemCount count = 0;
        PlatformMenuEntry const* entries = Entries(*list, first, count);
        PlatformMenuEntry const* chosen = nullptr;
        if (PlatformDesktopPopUpMenu(entries, count, &chosen) != 0 || chosen == nullptr)
            return nullptr;
        Choice const choice = *static_cast<Choice const*>(chosen->refCon);
        if (choice.item != nullptr)
            return choice.item;
        list = choice.rest;
        first = choice.from;
    }
}

} // namespace

std::unique_ptr<MenuPresenter> MakeDesktopPresenter()
{
    if (!PlatformDesktopAvailable())
        return nullptr;
    return std::make_unique<DesktopPresenter>();
}
