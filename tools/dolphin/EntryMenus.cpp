#include "tools/dolphin/EntryMenus.h"

#include "tools/dolphin/CmhostCommands.h"
#include "tools/dolphin/CmhostRead.h"
#include "tools/dolphin/HostTexts.h"

#include <QAction>
#include <QCursor>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QtConcurrent>

#include <algorithm>

namespace {

// The title that the entry had the last time its menu was read in this process: what a new
// entry shows until its own menu is read.
QString& LastTitle()
{
    static QString title = QStringLiteral("Open Subfolder");
    return title;
}

// Titles show as written: an ampersand is not an access key.
QString Label(QString title)
{
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon FolderIcon()
{
    return QIcon::fromTheme(QStringLiteral("folder"));
}

// The items a submenu shows at most: as many rows as the available height of the screen under
// the pointer holds, less the menu's frame and the row of "More…", within the bounds the other
// file managers keep. Separators are lower than rows, so a submenu with them fits too.
int Screenful(QMenu const* menu)
{
    constexpr int kFewest = 5;
    constexpr int kMost = 50;
    QScreen const* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = menu->screen();
    if (screen == nullptr)
        return 25;
    QStyle const* style = menu->style();
    QStyleOptionMenuItem row;
    row.initFrom(menu);
    row.menuItemType = QStyleOptionMenuItem::Normal;
    row.text = QStringLiteral("Xg");
    row.icon = FolderIcon();
    row.maxIconWidth = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
    QSize const text = menu->fontMetrics().size(Qt::TextSingleLine, row.text);
    int const height = std::max(1, style->sizeFromContents(QStyle::CT_MenuItem, &row, text, menu).height());
    int const frame = 2 * (style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu) +
                           style->pixelMetric(QStyle::PM_MenuVMargin, nullptr, menu));
    int const rows = (screen->availableGeometry().height() - frame) / height - 1;
    return std::clamp(rows, kFewest, kMost);
}

// The items of "cmhost menu --json" output; none when it is not such output.
QJsonArray MenuItems(QByteArray const& json)
{
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("items")).toArray();
}

} // namespace

EntryMenus::EntryMenus(QString cmhost, QString folder, QAction* entry, QMenu* menu)
    : QObject(entry), mCmhost(std::move(cmhost)), mFolder(std::move(folder)), mEntry(entry), mMenu(menu)
{
    mEntry->setText(Label(LastTitle()));
    connect(mMenu, &QMenu::aboutToShow, this, &EntryMenus::ShowingEntryMenu);
    Read();
}

EntryMenus::~EntryMenus()
{
    // The menu belongs to Dolphin's window only so that it pops up as the window's; it goes
    // with the entry. A read still running goes with this object, stopped without waiting.
    delete mMenu;
}

void EntryMenus::Read()
{
    auto* read = new CmhostRead(mCmhost, {QStringLiteral("menu"), QStringLiteral("--json"), QStringLiteral("--"), mFolder},
                                this);
    connect(read, &CmhostRead::ended, this, [this](QByteArray const& output) {
        // A large tree's menu takes a while to parse: not on Dolphin's thread. The watcher goes
        // with this object; a parse it no longer waits for ends on its own.
        auto* parsed = new QFutureWatcher<QJsonArray>(this);
        connect(parsed, &QFutureWatcherBase::finished, this, [this, parsed]() {
            ReadingDone(parsed->result());
            parsed->deleteLater();
        });
        parsed->setFuture(QtConcurrent::run(MenuItems, output));
    });
}

void EntryMenus::ReadingDone(QJsonArray const& items)
{
    mRead = true;
    if (items.isEmpty()) {
        // Nothing to offer (cmhost failed, or the plug-ins add nothing here): no entry.
        if (mMenu != nullptr)
            mMenu->hide();
        mEntry->setVisible(false);
        return;
    }
    // The usual menu is one item with a submenu, which becomes the entry; several plug-ins'
    // items stay items of the entry's submenu.
    QJsonObject const first = items.first().toObject();
    if (items.size() == 1 && first.value(QStringLiteral("submenu")).isArray()) {
        QString const title = first.value(QStringLiteral("title")).toString();
        LastTitle() = title;
        mEntry->setText(Label(title));
        mEntries = first.value(QStringLiteral("submenu")).toArray();
        mTitles = QStringList{title};
    } else {
        mEntries = items;
    }
    // A submenu already showing the reading line gets its items now.
    if (mMenu != nullptr && !mMenu->isEmpty()) {
        mMenu->clear();
        Fill(mMenu, mEntries, mTitles);
    }
}

void EntryMenus::ShowingEntryMenu()
{
    if (!mMenu->isEmpty())
        return;
    if (mRead) {
        Fill(mMenu, mEntries, mTitles);
        return;
    }
    QAction* reading = mMenu->addAction(HostTexts::Reading());
    reading->setEnabled(false);
}

void EntryMenus::Fill(QMenu* menu, QJsonArray const& entries, QStringList const& titles)
{
    int const shown = std::min(int(entries.size()), Screenful(menu));
    for (int n = 0; n < shown; ++n) {
        QJsonObject const entry = entries.at(n).toObject();
        QString const title = entry.value(QStringLiteral("title")).toString();
        int const command = entry.value(QStringLiteral("command")).toInt(0);
        QStringList const path = titles + QStringList{title};
        if (entry.value(QStringLiteral("submenu")).isArray()) {
            auto* submenu = new QMenu(menu);
            submenu->setTitle(Label(title));
            submenu->setIcon(FolderIcon());
            QJsonArray const children = entry.value(QStringLiteral("submenu")).toArray();
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu, children, path]() {
                if (submenu->isEmpty())
                    Fill(submenu, children, path);
            });
            menu->addMenu(submenu);
        } else if (title == QLatin1String("-") && command == 0) {
            menu->addSeparator();
        } else if (command != 0) {
            QAction* action = menu->addAction(FolderIcon(), Label(title));
            connect(action, &QAction::triggered, this, [this, path, command]() { Choose(path, command); });
        } else {
            menu->addAction(Label(title))->setEnabled(false);
        }
    }
    if (entries.size() > shown) {
        QAction* more = menu->addAction(HostTexts::More());
        connect(more, &QAction::triggered, this, [this, titles, shown]() { ShowRest(titles, shown); });
    }
}

void EntryMenus::Choose(QStringList const& titles, int command) const
{
    StartDetached(mCmhost, QStringList{QStringLiteral("choose")} + TitleOptions(titles) +
                               QStringList{QString::number(command), QStringLiteral("--"), mFolder});
}

void EntryMenus::ShowRest(QStringList const& titles, int first) const
{
    StartDetached(mCmhost, QStringList{QStringLiteral("popup")} + TitleOptions(titles) +
                               QStringList{QStringLiteral("--from"), QString::number(first), QStringLiteral("--"), mFolder});
}
