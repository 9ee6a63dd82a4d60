// Delvetree's plug-in for Dolphin, found and created the way Dolphin does it (KPluginMetaData,
// KPluginFactory) in an offscreen Qt application, handed a selection as KIO describes it. Its
// submenus are shown by their about-to-show as Dolphin's menu shows them; choosing an entry
// reaches the stand-in file manager on a private session bus through the real cmhost. A copy of
// the plug-in in a prefix of its own finds a cmhost of the test's there, which stalls, records
// and answers texts.
#include "tests/desktop/DesktopSession.h"
#include "tests/desktop/StandInFileManager.h"
#include "tests/support/NumberedFolders.h"
#include "tests/support/RealPath.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemActions>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KPluginMetaData>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr char kReading[] = "Reading\u2026";
constexpr char kOpenSubfolder[] = "Open Subfolder";

// The one application of the test program, offscreen, finding plug-ins in the build first.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "dolphin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        QCoreApplication::addLibraryPath(QStringLiteral(QT_PLUGIN_ROOT));
        return made;
    }();
    (void)application;
}

std::string FileURI(std::string const& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// What a label shows: an ampersand marks the access key and is not shown; a doubled one shows
// as one.
std::string Shown(QString const& label)
{
    QString shown;
    for (int n = 0; n < label.size(); ++n) {
        if (label[n] == QLatin1Char('&') && ++n == label.size())
            break;
        shown += label[n];
    }
    return shown.toStdString();
}

// The one line of a menu that is still being read, or nothing.
std::string ReadingLine(QMenu* menu)
{
    QList<QAction*> const actions = menu->actions();
    if (actions.size() != 1 || actions[0]->isEnabled() || actions[0]->menu() != nullptr)
        return "";
    return Shown(actions[0]->text());
}

// Shows the menu as Dolphin's does when the pointer reaches it, and waits until it holds more
// than the reading line.
void Show(QMenu* menu, std::string const& reading = kReading)
{
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadingLine(menu) != reading; }, 20000)) << "still " << reading;
}

// Each item of the menu as one line, two spaces per submenu level: "TITLE >" a submenu (shown
// and listed below it), "-" a separator, "TITLE (insensitive)" an item that cannot be chosen.
void Walk(QMenu* menu, std::string const& indent, std::vector<std::string>& lines)
{
    Show(menu);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + Shown(action->text());
        if (action->menu() != nullptr)
            line += " >";
        if (!action->isEnabled())
            line += " (insensitive)";
        lines.push_back(line);
        if (action->menu() != nullptr)
            Walk(action->menu(), indent + "  ", lines);
    }
}

// The item at the path of labels below the menu, each submenu shown on the way.
QAction* Find(QMenu* menu, std::vector<std::string> const& path)
{
    QAction* found = nullptr;
    for (std::string const& label : path) {
        if (menu == nullptr)
            return nullptr;
        Show(menu);
        found = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && Shown(action->text()) == label)
                found = action;
        }
        if (found == nullptr)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

KFileItemListProperties Selection(std::vector<KFileItem> const& items)
{
    KFileItemList list;
    for (KFileItem const& item : items)
        list << item;
    return KFileItemListProperties(list);
}

KFileItem Local(std::string const& path)
{
    return KFileItem(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// Delvetree's plug-in as Dolphin finds it: by its identifier among the file-item-action plug-ins
// in Qt's plug-in folders.
KPluginMetaData FoundPlugIn()
{
    for (KPluginMetaData const& data : KPluginMetaData::findPlugins(QStringLiteral("kf5/kfileitemaction"))) {
        if (data.pluginId() == QLatin1String("delvetree"))
            return data;
    }
    return KPluginMetaData();
}

std::unique_ptr<KAbstractFileItemActionPlugin> Create(KPluginMetaData const& data)
{
    return std::unique_ptr<KAbstractFileItemActionPlugin>(
        KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(data).plugin);
}

class DolphinPlugInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        std::string whyNot;
        ASSERT_TRUE(bus.StartBus(temp.Path(), whyNot)) << whyNot;
        busAddress.emplace("DBUS_SESSION_BUS_ADDRESS", bus.BusAddress());
        ASSERT_TRUE(fileManager.Start(bus.BusAddress()));
        fs::create_directories(temp / "data/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin", temp / "data/Contextual Menu Items/Delvetree.plugin",
                 fs::copy_options::recursive);
        for (char const* folder :
             {"Projects/Alpha/Docs", "Projects/Alpha/Src/lib", "Projects/Archive", "Projects/beta", "Projects/R&D"})
            temp.MakeDir(folder);
        temp.WriteFile("Projects/notes.txt", "x");
        fs::create_directory_symlink(temp / "Projects/Alpha", temp / "Projects/link-to-Alpha");
        parent = std::make_unique<QWidget>();
    }

    void TearDown() override
    {
        parent.reset();
        plugIn.reset();
        // Detached commands may still be ending; none outlives the test's bus.
        QTest::qWait(0);
    }

    // The entry the plug-in offers for the selection: its one action, or null (failing the
    // test) when it offers another number.
    QAction* Entry(std::vector<KFileItem> const& items)
    {
        QList<QAction*> const actions = plugIn->actions(Selection(items), parent.get());
        EXPECT_EQ(actions.size(), 1);
        return actions.size() == 1 ? actions[0] : nullptr;
    }

    // A copy of the plug-in in a prefix of the test's own, whose bin/cmhost is the script: what
    // the copy runs.
    KPluginMetaData Relocated(std::string const& script)
    {
        std::string const folder = temp / ("prefix/" DOLPHIN_PLUGIN_DIR);
        fs::create_directories(folder);
        fs::copy_file(DOLPHIN_PLUGIN_FILE, folder + "/delvetree.so");
        temp.WriteFile("prefix/bin/cmhost", script);
        chmod((temp / "prefix/bin/cmhost").c_str(), 0755);
        return KPluginMetaData(QString::fromStdString(folder + "/delvetree.so"));
    }

    TempDir temp;
    ScopedEnv dataHome{"XDG_DATA_HOME", temp / "data"};
    ScopedEnv display{"DISPLAY", nullptr};
    DesktopSession bus;
    std::optional<ScopedEnv> busAddress;
    StandInFileManager fileManager;
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<KAbstractFileItemActionPlugin> plugIn;
};

TEST_F(DolphinPlugInTest, ShowsTheMenuOfOneFolderAsNativeSubmenusReadWithoutWaiting)
{
    KPluginMetaData const data = FoundPlugIn();
    ASSERT_TRUE(data.isValid());
    EXPECT_EQ(data.fileName().toStdString(), DOLPHIN_PLUGIN_FILE);
    EXPECT_TRUE(data.mimeTypes().contains(QStringLiteral("inode/directory")));
    plugIn = Create(data);
    ASSERT_TRUE(plugIn);

    QAction* entry = Entry({Local(temp / "Projects")});
    ASSERT_TRUE(entry != nullptr && entry->menu() != nullptr);
    // cmhost is still running: the submenu says so in one line that cannot be chosen.
    Q_EMIT entry->menu()->aboutToShow();
    EXPECT_EQ(ReadingLine(entry->menu()), kReading);

    std::vector<std::string> lines;
    Walk(entry->menu(), "", lines);
    EXPECT_EQ(Shown(entry->text()), kOpenSubfolder);
    std::vector<std::string> const expected{
        "Alpha >",
        "  Open \u201CAlpha\u201D",
        "  -",
        "  Docs",
        "  Src >",
        "    Open \u201CSrc\u201D",
        "    -",
        "    lib",
        "Archive",
        "beta",
        "link-to-Alpha >",
        "  Open \u201Clink-to-Alpha\u201D",
        "  -",
        "  Docs",
        "  Src >",
        "    Open \u201CSrc\u201D",
        "    -",
        "    lib",
        "R&D",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(DolphinPlugInTest, OffersNothingButForOneLocalFolder)
{
    plugIn = Create(FoundPlugIn());
    ASSERT_TRUE(plugIn);
    struct Case {
        char const* what;
        std::vector<KFileItem> items;
        int actions;
    } const cases[] = {
        {"one folder", {Local(temp / "Projects/Alpha")}, 1},
        {"a link to a folder", {Local(temp / "Projects/link-to-Alpha")}, 1},
        {"a file", {Local(temp / "Projects/notes.txt")}, 0},
        {"two folders", {Local(temp / "Projects/Alpha"), Local(temp / "Projects/beta")}, 0},
        {"a folder and a file", {Local(temp / "Projects/Alpha"), Local(temp / "Projects/notes.txt")}, 0},
        {"a remote folder",
         {KFileItem(QUrl(QStringLiteral("sftp://example.invalid/srv")), QStringLiteral("inode/directory"), S_IFDIR)},
         0},
        {"nothing", {}, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(plugIn->actions(Selection(c.items), parent.get()).size(), c.actions) << c.what;
}

// The entry is made before cmhost has answered; where cmhost has no menu (no plug-in installed,
// or none that adds anything for the folder) it goes once that is known.
TEST_F(DolphinPlugInTest, TheEntryGoesWhereCmhostHasNoMenu)
{
    plugIn = Create(FoundPlugIn());
    ASSERT_TRUE(plugIn);
    for (bool const installed : {true, false}) {
        SCOPED_TRACE(installed ? "a folder without subfolders" : "no plug-in installed");
        if (!installed)
            fs::remove_all(temp / "data/Contextual Menu Items/Delvetree.plugin");
        QAction* entry = Entry({Local(temp / (installed ? "Projects/beta" : "Projects"))});
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !entry->isVisible(); }, 20000));
    }
}

// The menu is read, then the tree changes (a new first folder renumbers every entry after it),
// then an entry is chosen: the folder it showed is what the file manager is asked for. An entry
// whose folder went away opens nothing.
TEST_F(DolphinPlugInTest, ChoosingAnEntryOpensTheFolderItShowedAfterTheTreeChanged)
{
    plugIn = Create(FoundPlugIn());
    ASSERT_TRUE(plugIn);
    QAction* entry = Entry({Local(temp / "Projects")});
    ASSERT_NE(entry, nullptr);
    QAction* docs = Find(entry->menu(), {"Alpha", "Docs"});
    QAction* lib = Find(entry->menu(), {"Alpha", "Src", "lib"});
    ASSERT_TRUE(docs != nullptr && lib != nullptr);

    temp.MakeDir("Projects/Alpha/Aaa");
    docs->trigger();
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000),
              std::vector<std::string>{FileURI(RealPath(temp / "Projects/Alpha/Docs"))});

    fs::remove(temp / "Projects/Alpha/Src/lib");
    lib->trigger();
    EXPECT_EQ(fileManager.WaitForFolders(2, 1000).size(), 1u);
}

// A cmhost that answers texts of its own, records what it is asked to run, and holds "menu"
// until the test lets it go; with "linger", it goes on after its menu's output has ended, as
// cmhost does while a folder that did not answer within its budget still holds its reading.
class StalledCmhostTest : public DolphinPlugInTest {
protected:
    void SetUp() override
    {
        DolphinPlugInTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string const script =
            "#!/bin/sh\n"
            "case \"$1\" in\n"
            "texts) printf '%s' '{\"more\": \"Mehr\xE2\x80\xA6\", \"reading\": \"Wird gelesen\xE2\x80\xA6\"}' ;;\n"
            "menu) echo $$ > '" + temp / "menu.pid" + "'\n"
            "      while [ ! -e '" + temp / "release" + "' ]; do sleep 0.02; done\n"
            "      '" CMHOST_PATH "' \"$@\"\n"
            "      [ -e '" + temp / "linger" + "' ] && exec sleep 600 >/dev/null\n"
            "      exit 0 ;;\n"
            "*) for a; do printf '%s\\n' \"$a\"; done >> '" + temp / "asked.tmp" + "'\n"
            "   mv '" + temp / "asked.tmp" + "' '" + temp / "asked" + "' ;;\n"
            "esac\n";
        plugIn = Create(Relocated(script));
        ASSERT_TRUE(plugIn);
    }

    void TearDown() override
    {
        // A held menu the plug-in did not stop ends with the test.
        temp.WriteFile("release", "");
        DolphinPlugInTest::TearDown();
    }

    // Waits until cmhost holds the menu; its process ID.
    pid_t HeldMenu()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(temp / "menu.pid"); }, 20000)) << "cmhost menu never ran";
        return pid_t(std::atoi(temp.ReadFile("menu.pid").c_str()));
    }

    // The arguments of the last command that was not "menu" or "texts", once it has run.
    std::vector<std::string> Asked()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(temp / "asked"); }, 20000)) << "cmhost was not asked";
        std::vector<std::string> words;
        std::ifstream in(temp / "asked");
        for (std::string word; std::getline(in, word);)
            words.push_back(word);
        fs::remove(temp / "asked");
        return words;
    }
};

TEST_F(StalledCmhostTest, DolphinGoesOnWhileCmhostReadsAndASubmenuHoldsAScreenful)
{
    MakeWideTree(temp, "Wide");
    std::string const wide = temp / "Wide";
    QAction* entry = Entry({Local(wide)});
    ASSERT_NE(entry, nullptr);
    HeldMenu();
    // The texts come in meanwhile: the application keeps running while cmhost holds the menu.
    QTest::qWait(200);
    std::string const reading = "Wird gelesen\xE2\x80\xA6";
    Q_EMIT entry->menu()->aboutToShow();
    EXPECT_EQ(ReadingLine(entry->menu()), reading);

    temp.WriteFile("release", "");
    Show(entry->menu(), reading);
    // As many items as the screen holds, then "More…": the submenu fits the screen, and one row
    // more would not.
    QMenu* menu = entry->menu();
    QList<QAction*> const top = menu->actions();
    int const shown = top.size() - 1;
    ASSERT_GE(shown, 5);
    ASSERT_LE(shown, 50);
    char label[16];
    std::snprintf(label, sizeof label, "w%03d", shown);
    EXPECT_EQ(Shown(top[0]->text()), "w001");
    EXPECT_EQ(Shown(top[shown - 1]->text()), label);
    EXPECT_EQ(Shown(top[shown]->text()), "Mehr\xE2\x80\xA6");
    int const screen = QGuiApplication::primaryScreen()->availableGeometry().height();
    EXPECT_LE(menu->sizeHint().height(), screen);
    EXPECT_GT(menu->sizeHint().height() + menu->actionGeometry(top[0]).height(), screen);
    // A submenu below: its folder's own entry and divider count among its items.
    QMenu* first = top[0]->menu();
    ASSERT_NE(first, nullptr);
    Show(first);
    ASSERT_EQ(first->actions().size(), shown + 1);
    std::snprintf(label, sizeof label, "s%03d", shown - 2);
    EXPECT_EQ(Shown(first->actions()[shown - 1]->text()), label);
    EXPECT_EQ(Shown(first->actions()[shown]->text()), "Mehr\xE2\x80\xA6");

    std::string const from = std::to_string(shown);
    top[shown]->trigger();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"popup", "--title", kOpenSubfolder, "--from", from, "--", wide}));
    first->actions()[shown]->trigger();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"popup", "--title", kOpenSubfolder, "--title", "w001", "--from",
                                                 from, "--", wide}));
    first->actions()[2]->trigger();
    std::vector<std::string> chosen = Asked();
    ASSERT_EQ(chosen.size(), 10u);
    EXPECT_GT(std::atoi(chosen[7].c_str()), 0) << chosen[7];
    chosen[7] = "ID";
    EXPECT_EQ(chosen, (std::vector<std::string>{"choose", "--title", kOpenSubfolder, "--title", "w001", "--title",
                                                "s001", "ID", "--", wide}));
}

// The menu is whole when cmhost's output ends, though cmhost itself goes on: the entry does not
// wait for the process, which the next menu stops.
TEST_F(StalledCmhostTest, TheMenuIsWholeWhenCmhostsOutputEnds)
{
    temp.WriteFile("linger", "");
    temp.WriteFile("release", "");
    QAction* entry = Entry({Local(temp / "Projects")});
    ASSERT_NE(entry, nullptr);
    pid_t const lingering = HeldMenu();
    ASSERT_GT(lingering, 0);
    Show(entry->menu(), "Wird gelesen\xE2\x80\xA6");
    Show(entry->menu());
    ASSERT_FALSE(entry->menu()->actions().isEmpty());
    EXPECT_EQ(Shown(entry->menu()->actions()[0]->text()), "Alpha");
    EXPECT_EQ(kill(lingering, 0), 0) << "cmhost ended after all";
    EXPECT_EQ(plugIn->actions(Selection({Local(temp / "Projects/Alpha")}), parent.get()).size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kill(lingering, 0) != 0; }, 20000)) << "cmhost goes on";
}

// Dolphin keeps the plug-in and its window for as long as it runs. The next context menu takes
// the last one's entry away, with its menus, and stops the read that entry no longer needs
// rather than waiting for it: menus do not pile up in the window.
TEST_F(StalledCmhostTest, TheNextContextMenuStopsTheLastOnesReadAndTakesItsMenusAway)
{
    QPointer<QAction> entry = Entry({Local(temp / "Projects")});
    ASSERT_NE(entry, nullptr);
    pid_t const held = HeldMenu();
    ASSERT_GT(held, 0);
    for (char const* folder : {"Projects/Alpha", "Projects/beta", "Projects/Archive"})
        EXPECT_EQ(plugIn->actions(Selection({Local(temp / folder)}), parent.get()).size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kill(held, 0) != 0; }, 20000)) << "the first read goes on";
    EXPECT_TRUE(entry.isNull());
    EXPECT_EQ(parent->findChildren<QMenu*>().size(), 1);
}

// Dolphin's own way of building its context menu (KFileItemActions): the service menu that
// cmhost integrate writes where Delvetree's plug-in is not installed for every user shows for
// one folder; where the plug-in is installed, integrate writes none and Dolphin shows one
// entry, the plug-in's.
TEST_F(DolphinPlugInTest, DolphinShowsOneEntryWithTheServiceMenuOrThePlugIn)
{
    temp.MakeDir("none");
    auto Integrate = [&](std::string const& bindings) {
        return RunToEnd({CMHOST_PATH, "integrate"}, {{"CMHOST_BINDING_DIRS", bindings}}).has_value();
    };
    auto Entries = [&](std::vector<KFileItem> const& items, KFileItemActions::MenuActionSources sources) {
        KFileItemActions actions;
        actions.setItemListProperties(Selection(items));
        QMenu menu;
        actions.addActionsTo(&menu, sources);
        std::vector<std::string> ours;
        for (QAction* action : menu.actions()) {
            std::string const text = Shown(action->text());
            if (text == "Delvetree" || text == kOpenSubfolder)
                ours.push_back(text);
        }
        return ours;
    };
    ASSERT_TRUE(Integrate(temp / "none"));
    std::string const serviceMenu = temp / "data/kio/servicemenus/delvetree.desktop";
    ASSERT_TRUE(fs::exists(serviceMenu));
    EXPECT_EQ(Entries({Local(temp / "Projects")}, KFileItemActions::MenuActionSource::Services),
              std::vector<std::string>{"Delvetree"});
    EXPECT_EQ(Entries({Local(temp / "Projects/notes.txt")}, KFileItemActions::MenuActionSource::Services),
              std::vector<std::string>{});
    EXPECT_EQ(Entries({Local(temp / "Projects/Alpha"), Local(temp / "Projects/beta")},
                      KFileItemActions::MenuActionSource::Services),
              std::vector<std::string>{});

    temp.WriteFile("libs/qt5/plugins/kf5/kfileitemaction/delvetree.so", "");
    ASSERT_TRUE(Integrate(temp / "libs"));
    EXPECT_FALSE(fs::exists(serviceMenu));
    EXPECT_EQ(Entries({Local(temp / "Projects")}, KFileItemActions::MenuActionSource::All),
              std::vector<std::string>{kOpenSubfolder});
}

} // namespace
