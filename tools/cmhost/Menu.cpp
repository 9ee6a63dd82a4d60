#include "Menu.h"

#include "Diagnostics.h"

#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

namespace {

// Deeper submenus than this are cut off; no menu a person can walk is nested further.
constexpr int kMaximumDepth = 64;

struct Reader {
    std::string plugIn;
    size_t index;
    bool reportedDepth = false;

    void Read(AEDescList const& list, int depth, std::vector<MenuItem>& items)
    {
        long count = 0;
        OSErr err = AECountItems(&list, &count);
        if (err != noErr) {
            Diagnose(plugIn + ": its item list cannot be read (error " + std::to_string(err) + ")");
            return;
        }
        items.reserve(size_t(count));
        for (long n = 1; n <= count; ++n) {
            PlatformCMItemInfo info;
            OSStatus status = PlatformCMGetItemInfo(&list, n, &info);
            if (status != noErr) {
                Diagnose(plugIn + ": item " + std::to_string(n) + " is not a menu item record (error " +
                         std::to_string(status) + ")");
                continue;
            }
            MenuItem item;
            item.plugIn = index;
            if (info.title != nullptr)
                item.title.assign(*info.title, size_t(GetHandleSize(info.title)));
            if (info.hasCommandID)
                item.command = info.commandID;
            if (info.hasAttributes)
                item.attributes = info.attributes;
            if (info.hasSubmenu) {
                item.isSubmenu = true;
                if (depth < kMaximumDepth) {
                    Read(info.submenu, depth + 1, item.submenu);
                } else if (!reportedDepth) {
                    reportedDepth = true;
                    Diagnose(plugIn + ": submenus nested deeper than " + std::to_string(kMaximumDepth) +
                             " levels are left out");
                }
            }
            PlatformCMDisposeItemInfo(&info);
            items.push_back(std::move(item));
        }
    }
};

MenuItem const* Find(std::vector<MenuItem> const& items, int32_t commandID)
{
    for (MenuItem const& item : items) {
        if (item.command && *item.command == commandID)
            return &item;
        if (MenuItem const* found = Find(item.submenu, commandID))
            return found;
    }
    return nullptr;
}

} // namespace

Menu BuildMenu(PlugInHost const& host, AEDescList const& selection)
{
    Menu menu;
    for (size_t index = 0; index < host.Count(); ++index) {
        menu.plugInIdentifiers.push_back(host.Identifier(index));
        AEDescList items;
        OSStatus status = PlatformCMExamineContext(host.Set(), ItemCount(index), &selection, &items);
        std::string const& identifier = menu.plugInIdentifiers.back();
        std::string const name = identifier.empty() ? "plug-in " + std::to_string(index + 1) : identifier;
        if (status != noErr) {
            Diagnose(name + ": examining the selection failed (error " + std::to_string(status) + ")");
        } else {
            Reader reader{name, index};
            reader.Read(items, 1, menu.items);
        }
        AEDisposeDesc(&items);
    }
    return menu;
}

MenuItem const* FindCommand(Menu const& menu, int32_t commandID)
{
    if (commandID == 0)
        return nullptr;
    return Find(menu.items, commandID);
}

void CleanUpMenu(PlugInHost const& host)
{
    for (size_t index = 0; index < host.Count(); ++index)
        PlatformCMPostMenuCleanup(host.Set(), ItemCount(index));
}
