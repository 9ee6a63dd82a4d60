#pragma once
// The entry's menus for one selected folder in one context menu. "cmhost menu --json" is started
// as soon as the entry is made and read without waiting; each submenu gets its items when it is
// about to show, and while the menu is still being read the entry's own submenu shows one
// insensitive line saying so. No submenu shows more items than fit the screen it shows on (5 to
// 50, as in the other file managers): the last entry, "More…", opens cmhost's popup menu on the
// rest. Choosing an entry runs "cmhost choose" with the
// entry's path of titles, so that a tree that changed since opens the folder the entry showed or
// says that it is gone.
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

class EntryMenus : public QObject {
    Q_OBJECT
public:
    // entry is the context menu's item, holding menu; this object belongs to entry, and menu
    // goes with it.
    EntryMenus(QString cmhost, QString folder, QAction* entry, QMenu* menu);
    ~EntryMenus() override;

private:
    void Read();
    // The menu's items once read; none when cmhost failed or added nothing.
    void ReadingDone(QJsonArray const& items);
    void ShowingEntryMenu();
    void Fill(QMenu* menu, QJsonArray const& entries, QStringList const& titles);
    void Choose(QStringList const& titles, int command) const;
    void ShowRest(QStringList const& titles, int first) const;

    QString mCmhost;
    QString mFolder;
    QAction* mEntry;
    QPointer<QMenu> mMenu;
    bool mRead = false;
    // What the entry's submenu holds once read, and the titles that lead to it.
    QJsonArray mEntries;
    QStringList mTitles;
};
