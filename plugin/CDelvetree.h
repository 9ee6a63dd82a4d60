#pragma once
// The Delvetree menu: for a selection holding exactly one folder, one submenu that lists the
// folder's visible subfolders, sorted by name and nested down to three levels; choosing an
// entry asks the Finder to open that folder.
#include "framework/system/CAEDesc.h"
#include "plugin/CContextMenu.h"
#include "framework/core/CString.h"

#include <carbon/Files.h>

#include <cstddef>
#include <deque>
#include <vector>

// String-table keys of the plug-in's two texts.
extern char const* const str_MenuText; // title of the top submenu
extern char const* const str_OpenText; // entry that opens a folder from its own submenu; "%s": its name

// A folder as the catalog addresses it. name is the name its parent lists (for a folder reached
// through an alias, the alias file's own name), system encoding. listedVRefNum and listedParID
// are the volume and folder that list name: the folder's own (vRefNum, parID), or for a folder
// reached through an alias, the alias file's, so that the entry shows the alias's own name.
struct FolderSpec {
    SInt16 vRefNum;
    SInt32 dirID;
    SInt32 parID;
    Str63 name;
    SInt16 listedVRefNum;
    SInt32 listedParID;
};

// One command of the menu being shown: the folder it opens, by volume and directory ID (all that
// opening it needs, so that a menu of many thousand folders keeps 12 bytes for each).
struct FolderData {
    SInt32 commandID;
    SInt16 vRefNum;
    SInt32 dirID;
};

// The menu follows no link back into itself: a folder that the submenu being built is already
// inside (the folder listed, or one above it up to the selected folder, by volume and directory
// ID, so also when a link leads there) is a plain entry. And one menu examines at most
// mostItemsExamined items of listings (4,000,000 unless a test asks for fewer): a folder whose
// listing would pass that is a plain entry, and so is every entry after it. The selected
// folder's own listing (at most 32,767 items) is always read whole.
class CDelvetree : public CContextMenu {
public:
    static constexpr size_t kMostItemsExamined = 4000000;
    // How deep the menu goes: folders at this level below the selected one are plain entries.
    static constexpr long kDeepestLevel = 3;

    explicit CDelvetree(size_t mostItemsExamined = kMostItemsExamined) : mMostItemsExamined(mostItemsExamined) {}

    void Initialize() override;
    void ExamineContext(AEDesc const& context, AEDesc& commandList) override;
    OSStatus HandleSelection(AEDesc const& context, long commandID) override;
    void PostMenuCleanup() override;

    // Appends the entry for folder (a command, or a submenu when it has subfolders and level is
    // at most 2) to parentList; level 1 is the selected folder's direct subfolders.
    void AddSubfolder(FolderSpec const& folder, AEDesc& parentList, long level);

    // The commands of the menu most recently built, in command ID order. A deque, so that a
    // menu of many thousand commands grows without moving the ones already handed out.
    std::deque<FolderData> const& GetFolders() const { return mFolders; }

private:
    // Whether the submenu being built is inside the folder (volume, directory ID).
    bool IsInside(SInt16 vRefNum, SInt32 dirID) const;
    // The visible subfolders of a directory, aliases to folders included; false when the bound
    // on examined items ended the listing early.
    bool ListSubfolders(SInt16 vRefNum, SInt32 dirID, std::vector<FolderSpec>& folders, size_t most);

    std::deque<FolderData> mFolders;
    // The folders the submenu being built is inside: the selected one first.
    struct PathFolder {
        SInt16 vRefNum;
        SInt32 dirID;
    };
    std::vector<PathFolder> mPath;
    size_t mMostItemsExamined;
    size_t mItemsExamined = 0;
    SInt32 mNextCommandID = 100;
    // The text of str_OpenText, fetched once for the menu being built.
    CString mOpenText;
    // The record of the divider that follows each submenu's own entry, built on first use.
    CAEDesc mDivider;
    // Room for one level's listing and its order, reused by every folder of that level: level
    // 0 is the selected folder's, and a level's room stays untouched while the levels below
    // it are built.
    struct Level {
        std::vector<FolderSpec> folders;
        std::vector<size_t> order;
    };
    Level mLevels[kDeepestLevel];
    std::vector<ConstStr255Param> mNames; // the names a sort orders
};
