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
        QString const cmhost = CmhostPath();
        if (cmhost.isEmpty())
            return {};
        HostTexts::Load(cmhost);
        QObject* owner = parentWidget != nullptr ? static_cast<QObject*>(parentWidget) : this;
        auto* entry = new QAction(QIcon::fromTheme(QStringLiteral("folder")), QString(), owner);
        auto* menu = new QMenu(parentWidget);
        entry->setMenu(menu);
        new EntryMenus(cmhost, folder, entry, menu);
        return {entry};
    }
};

K_PLUGIN_CLASS_WITH_JSON(DelvetreeAction, "delvetree.json")

#include "DelvetreeAction.moc"
