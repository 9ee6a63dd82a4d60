// The factory and the instance's interface, as the Contextual Menu Manager uses them.
#include "framework/system/CAEDesc.h"
#include "plugin/CDelvetree.h"
#include "tests/plugin/MenuTestSupport.h"
#include "plugin/PlugInInstance.h"
#include "tests/support/TempDir.h"
#include "framework/resources/UResources.h"

#include <carbon/CFBundle.h>
#include <carbon/CFURL.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <string>

namespace {

CFUUIDBytes BytesOf(CFUUIDRef uuid) { return CFUUIDGetUUIDBytes(uuid); }

// The cast holds only for a pointer that came from CMPlugInFactory.
ContextualMenuInterfaceStruct* Table(void* instance) { return static_cast<PlugInInstance*>(instance)->interfaceTable; }

// The factory reads its texts from the plug-in's own bundle, found by its identifier.
void LoadBuiltBundle()
{
    // Kept for the life of the process and not released, so the bundle stays registered and can be
    // found by identifier in later tests. If creation fails it stays null, and the next call tries
    // again.
    static CFBundleRef bundle = nullptr;
    if (bundle)
        return;
    std::string path = DELVETREE_BUNDLE_DIR;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(path.c_str()),
                                                           CFIndex(path.size()), true);
    bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    // A fatal assertion leaves only this helper; the test that called it carries on.
    ASSERT_NE(bundle, nullptr) << path;
}

TEST(PlugInFactory, OtherTypesGetNothingAndLoadNothing)
{
    LoadBuiltBundle();
    // A load would put the bundle's text back in place of this one.
    sResourceData.AddString(str_MenuText, "not loaded");
    EXPECT_EQ(CMPlugInFactory(nullptr, IUnknownUUID), nullptr);
    // The interface ID is what QueryInterface accepts, but the factory creates by type ID, so it
    // gets nothing here.
    EXPECT_EQ(CMPlugInFactory(nullptr, kContextualMenuInterfaceID), nullptr);
    EXPECT_EQ(CMPlugInFactory(nullptr, nullptr), nullptr);
    EXPECT_TRUE(UResources::GetString(str_MenuText) == "not loaded");
}

TEST(PlugInFactory, InstanceLoadsTheTextsAndCountsReferences)
{
    LoadBuiltBundle();
    // A marker that loading must overwrite. Without it, a text left by an earlier test could make
    // the next check pass.
    sResourceData.AddString(str_MenuText, "not loaded");
    void* instance = CMPlugInFactory(nullptr, kContextualMenuTypeID);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(UResources::GetString(str_MenuText) == "Open Subfolder");

    PlugInInstance* record = static_cast<PlugInInstance*>(instance);
    // The host doesn't know PlugInInstance. It treats the instance as a pointer to a table
    // pointer, so interfaceTable has to stay the first field.
    EXPECT_EQ(static_cast<void*>(record->interfaceTable), *static_cast<void**>(instance));
    // This first reference belongs to the caller, who must release it.
    EXPECT_EQ(record->refCount, 1u);
    EXPECT_NE(record->menu, nullptr);
    EXPECT_TRUE(CFEqual(record->factoryID, CContextMenu::GetCMPlugInFactoryID()));
    ContextualMenuInterfaceStruct* table = Table(instance);
    EXPECT_EQ(table->_reserved, nullptr);

    // A value that is neither null nor the instance, so the check below proves that QueryInterface
    // wrote to out.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(table->QueryInterface(instance, BytesOf(kContextualMenuInterfaceID), &out), S_OK);
    EXPECT_EQ(out, instance);
    EXPECT_EQ(record->refCount, 2u);
    // Both supported interfaces give the same pointer, and each successful query adds a reference
    // the caller owes: 1, then 2, then 3.
    EXPECT_EQ(table->QueryInterface(instance, BytesOf(IUnknownUUID), &out), S_OK);
    EXPECT_EQ(out, instance);
    EXPECT_EQ(record->refCount, 3u);

    // The type ID names the plug-in type and is no interface. At this point out still holds the
    // instance, so the null check shows that a refused query clears it, and the count must not
    // move.
    EXPECT_EQ(table->QueryInterface(instance, BytesOf(kContextualMenuTypeID), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(record->refCount, 3u);

    // AddRef and Release return the new count. Four releases answer the creation, the two queries
    // and this AddRef; record must not be read after the one that returns 0.
    EXPECT_EQ(table->AddRef(instance), 4u);
    EXPECT_EQ(table->Release(instance), 3u);
    EXPECT_EQ(table->Release(instance), 2u);
    EXPECT_EQ(table->Release(instance), 1u);
    EXPECT_EQ(table->Release(instance), 0u); // freed and unregistered
}

TEST(PlugInFactory, InstanceIsRegisteredWithThePlatformWhileItLives)
{
    // A factory UUID of a bundle that is not a CFPlugIn: registering and unregistering must
    // balance, which the sanitizer build checks for leaks.
    void* instance = CMPlugInFactory(nullptr, kContextualMenuTypeID);
    ASSERT_NE(instance, nullptr);
    void* out = nullptr;
    // The count goes from 1 to 2 here, so the creation reference can be released while the
    // interface is still held. The second release ends the instance.
    Table(instance)->QueryInterface(instance, BytesOf(kContextualMenuInterfaceID), &out);
    EXPECT_EQ(Table(instance)->Release(instance), 1u);
    EXPECT_EQ(Table(instance)->Release(instance), 0u);
}

// Each test gets its own instance, holding one reference that TearDown gives back, and an empty
// commands list for the menu items.
class MenuCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        instance = CMPlugInFactory(nullptr, kContextualMenuTypeID);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(AECreateList(nullptr, 0, false, &commands), noErr);
    }
    void TearDown() override { Table(instance)->Release(instance); }
    void* instance = nullptr;
    CAEDesc commands;
};

TEST_F(MenuCalls, ArgumentsThatMeanNothingToDo)
{
    ContextualMenuInterfaceStruct* table = Table(instance);
    CAEDesc null;
    EXPECT_EQ(table->ExamineContext(instance, nullptr, &commands), noErr);
    EXPECT_EQ(table->ExamineContext(instance, &null, &commands), noErr);
    TempDir dir;
    dir.MakeDir("a/b");
    // A real folder with a subfolder inside, so in the calls below the null argument is what keeps
    // items from being added.
    CAEDesc selection = SelectionOf({dir / "a"});
    EXPECT_EQ(table->ExamineContext(instance, &selection, nullptr), noErr);
    EXPECT_EQ(table->ExamineContext(nullptr, &selection, &commands), noErr);
    EXPECT_EQ(table->HandleSelection(instance, nullptr, 100), noErr);
    EXPECT_EQ(table->HandleSelection(nullptr, &selection, 100), noErr);
    table->PostMenuCleanup(nullptr);
    long count = -1;
    ASSERT_EQ(AECountItems(&commands, &count), noErr);
    // All the calls share commands, so one count at the end covers them. Starting at -1 keeps an
    // unwritten count from looking like an empty list.
    EXPECT_EQ(count, 0);
}

TEST_F(MenuCalls, ContextThatIsNoFolderAddsNothing)
{
    CAEDesc number;
    number.PutData(long(5));
    EXPECT_EQ(Table(instance)->ExamineContext(instance, &number, &commands), noErr);
    // A failure inside the menu object is success for the host as well.
    CAEDesc notAList;
    // Here the output is a number too and can't take items, yet the host still has to get noErr.
    notAList.PutData(long(5));
    EXPECT_EQ(Table(instance)->ExamineContext(instance, &number, &notAList), noErr);
    long count = -1;
    ASSERT_EQ(AECountItems(&commands, &count), noErr);
    EXPECT_EQ(count, 0);
}

TEST_F(MenuCalls, OneFolderSelectedAsASingleItemBuildsTheMenu)
{
    TempDir dir;
    dir.MakeDir("Top/Inner");
    FSRef ref;
    std::string top = dir / "Top";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(top.c_str()), &ref, nullptr), noErr);
    CAEDesc single; // not a list: the glue makes it one
    single.PutData(ref);
    ContextualMenuInterfaceStruct* table = Table(instance);
    EXPECT_EQ(table->ExamineContext(instance, &single, &commands), noErr);
    std::string menu = DescribeMenu(commands);
    // Top is the selected folder, so the submenu lists its child Inner and not Top itself. The
    // title is read from the resources so that the test follows whichever text is loaded.
    EXPECT_EQ(menu, UResources::GetString(str_MenuText).GetCString() + std::string(" >\n  Inner [100]\n"));
    // No Finder is running here: the open fails inside and the host still sees success.
    EXPECT_EQ(table->HandleSelection(instance, &single, 100), noErr);
    table->PostMenuCleanup(instance);
}

} // namespace
