// Delvetree in Dolphin: a KIO file-item-action plug-in that adds the contextual-menu plug-ins'
// menu (cmhost's) to the context menu of exactly one selected local folder, as native submenus.
#include "tools/dolphin/CmhostCommands.h"
#include "tools/dolphin/EntryMenus.h"
#include "tools/dolphin/HostTexts.h"

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>

namespace {

// Dolphin asks for file-item actions for the background of a folder's view too, handing over the
// folder shown; like the other file managers, Delvetree offers its entry for a selected folder
// only. Dolphin builds its context menu as a child of its window (the parent widget here), and
// the background's menu holds the view's "Sort By" and "View Mode" actions, which an item's
// does not (their names, not their texts, which are translated).
bool BuildingBackgroundMenu(QWidget* window)
{
    if (window == nullptr)
        return false;
    QMenu* building = nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(menu->metaObject()->className(), "DolphinContextMenu") == 0 && !menu->isVisible())
            building = menu;
    }
    if (building == nullptr)
        return false;
    for (QAction const* action : building->actions()) {
        if (action->objectName() == QLatin1String("sort") || action->objectName() == QLatin1String("view_mode"))
            return true;
    }
    return false;
}

} // namespace

class DelvetreeAction : public KAbstractFileItemActionPlugin {
    Q_OBJECT
public:
    DelvetreeAction(QObject* parent, QVariantList const&) : KAbstractFileItemActionPlugin(parent) {}

    QList<QAction*> actions(KFileItemListProperties const& selection, QWidget* parentWidget) override
    {
        KFileItemList const items = selection.items();
        if (items.count() != 1)
            return {};
        KFileItem const& item = items.first();
        // A folder with a local path (file: or a KIO folder backed by one); links to folders too.
        QString const folder = item.localPath();
        if (!item.isDir() || folder.isEmpty())
            return {};
        if (BuildingBackgroundMenu(parentWidget))
            return {};
        QString const cmhost = CmhostPath();
        if (cmhost.isEmpty())
            return {};
        HostTexts::Load(cmhost);
        // Dolphin keeps this object and its window (the parent widget) for as long as it runs,
        // and shows one context menu at a time: the entry of the menu before, with its menus and
        // any read still running, goes when the next one is made.
        if (mEntry != nullptr)
            mEntry->deleteLater();
        mEntry = new QAction(QIcon::fromTheme(QStringLiteral("folder")), QString(), this);
        auto* menu = new QMenu(parentWidget);
        mEntry->setMenu(menu);
        new EntryMenus(cmhost, folder, mEntry, menu);
        return {mEntry};
    }

private:
    QPointer<QAction> mEntry;
};

K_PLUGIN_CLASS_WITH_JSON(DelvetreeAction, "delvetree.json")

#include "DelvetreeAction.moc"
