#include "tools/dolphin/EntryMenus.h"

#include "tools/dolphin/CmhostCommands.h"
#include "tools/dolphin/HostTexts.h"

#include <QAction>
#include <QFutureWatcher>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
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
    // A read still running is no longer needed: it is stopped without waiting for it (a process
    // in a stalled mount may take a while to end), and its process object goes once it has.
    if (mProcess != nullptr) {
        disconnect(mProcess, nullptr, this, nullptr);
        mProcess->kill();
    }
    // The menu belongs to Dolphin's window only so that it pops up as the window's; it goes
    // with the entry.
    delete mMenu;
}

void EntryMenus::Read()
{
    // The process belongs to no menu, so that closing the menu never waits for it; it goes once
    // it has ended.
    mProcess = new QProcess;
    mProcess->setStandardInputFile(QProcess::nullDevice());
    mProcess->setStandardErrorFile(QProcess::nullDevice());
    QProcess* process = mProcess;
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int code, QProcess::ExitStatus status) {
                mProcess = nullptr;
                if (status != QProcess::NormalExit || code != 0) {
                    ReadingDone(QJsonArray());
                    return;
                }
                // A large tree's menu takes a while to parse: not on Dolphin's thread. The
                // watcher goes with this object; a parse it no longer waits for ends on its own.
                auto* parsed = new QFutureWatcher<QJsonArray>(this);
                connect(parsed, &QFutureWatcherBase::finished, this, [this, parsed]() {
                    ReadingDone(parsed->result());
                    parsed->deleteLater();
                });
                parsed->setFuture(QtConcurrent::run(MenuItems, process->readAllStandardOutput()));
            });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            mProcess = nullptr;
            ReadingDone(QJsonArray());
        }
    });
    process->start(mCmhost, {QStringLiteral("menu"), QStringLiteral("--json"), QStringLiteral("--"), mFolder});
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
    int const shown = std::min(int(entries.size()), kScreenful);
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
