#include "plugin/CDelvetree.h"

#include "framework/system/AEFileReferences.h"
#include "framework/system/CAEDesc.h"
#include "framework/core/CString.h"
#include "plugin/ContextualMenuItems.h"
#include "framework/files/FileNames.h"
#include "framework/core/UErrors.h"
#include "framework/resources/UResources.h"

#include <carbon/MoreFinderEvents.h>
#include <carbon/TextUtils.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

char const* const str_MenuText = "dv_menu_text";
char const* const str_OpenText = "dv_open_text";

namespace {
// The order of the folders by the RelString order of their names, as indices into folders;
// names is room for the names' pointers. The sort arranges indices rather than the records
// themselves.
void SortOrder(std::vector<FolderSpec> const& folders, std::vector<ConstStr255Param>& names, std::vector<size_t>& order)
{
    names.clear();
    for (FolderSpec const& folder : folders)
        names.push_back(folder.name);
    order.resize(folders.size());
    PlatformRelStringOrder(names.data(), names.size(), false, true, order.data());
}

void CopyName(unsigned char const* name, Str63 out)
{
    unsigned char length = std::min<unsigned char>(name[0], 63);
    out[0] = length;
    std::memcpy(out + 1, name + 1, length);
}

// A catalog lookup by name (index 0) of the item given by volume, parent and name. Only the
// answered numbers are used afterwards, not the name pointer left in pb.
OSErr LookUpByName(SInt16 vRefNum, SInt32 parID, unsigned char const* name, CInfoPBRec& pb)
{
    Str255 nameBuffer;
    CopyName(name, nameBuffer);
    std::memset(&pb, 0, sizeof pb);
    pb.hFileInfo.ioNamePtr = nameBuffer;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = parID;
    pb.hFileInfo.ioFDirIndex = 0;
    return PBGetCatInfoSync(&pb);
}

// The folder as the lookup pb answered it, under the name that the folder listedParID lists.
void FillSpec(CInfoPBRec const& pb, unsigned char const* name, SInt16 listedVRefNum, SInt32 listedParID,
              FolderSpec& folder)
{
    folder.vRefNum = pb.dirInfo.ioVRefNum;
    folder.dirID = pb.dirInfo.ioDrDirID;
    folder.parID = pb.dirInfo.ioDrParID;
    CopyName(name, folder.name);
    folder.listedVRefNum = listedVRefNum;
    folder.listedParID = listedParID;
}

// A platform string owned by its holder.
class OwnedCFString {
public:
    explicit OwnedCFString(CFStringRef string) : mString(string) {}
    OwnedCFString(OwnedCFString const&) = delete;
    OwnedCFString& operator=(OwnedCFString const&) = delete;
    ~OwnedCFString()
    {
        if (mString != nullptr)
            CFRelease(mString);
    }
    CFStringRef Get() const { return mString; }

private:
    CFStringRef mString;
};

// The UTF-16 units of a platform string: its own where the platform lends them, else a copy in
// room.
std::u16string_view UnitsOf(CFStringRef string, std::u16string& room)
{
    CFIndex const length = CFStringGetLength(string);
    if (length <= 0)
        return std::u16string_view();
    if (UniChar const* units = CFStringGetCharactersPtr(string))
        return std::u16string_view(reinterpret_cast<char16_t const*>(units), size_t(length));
    room.resize(size_t(length));
    CFStringGetCharacters(string, CFRangeMake(0, length), reinterpret_cast<UniChar*>(room.data()));
    return room;
}

// The open entry's text: the template with name in place of its first "%s" (as CString::Format
// puts it), made in UTF-16 as the title takes it, without a round trip through UTF-8 and, for
// the names a folder can have, in room on the stack.
OwnedCFString OpenEntryText(CFStringRef openTemplate, CFStringRef name)
{
    std::u16string templateRoom, nameRoom;
    std::u16string_view const text = UnitsOf(openTemplate, templateRoom);
    size_t const at = text.find(u"%s");
    bool const fills = at != std::u16string_view::npos;
    std::u16string_view const inserted = fills ? UnitsOf(name, nameRoom) : std::u16string_view();
    std::u16string_view const before = fills ? text.substr(0, at) : text;
    std::u16string_view const after = fills ? text.substr(at + 2) : std::u16string_view();
    size_t const length = before.size() + inserted.size() + after.size();
    char16_t stackRoom[1024];
    std::u16string heapRoom;
    char16_t* units = stackRoom;
    if (length > sizeof stackRoom / sizeof stackRoom[0]) {
        heapRoom.resize(length);
        units = heapRoom.data();
    }
    char16_t* end = std::copy(before.begin(), before.end(), units);
    end = std::copy(inserted.begin(), inserted.end(), end);
    std::copy(after.begin(), after.end(), end);
    CFStringRef result =
        CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<UniChar const*>(units), CFIndex(length));
    UErrors::ThrowIfNilObj(result);
    return OwnedCFString(result);
}

// The name the Finder shows for the listed item (for an alias, the alias file itself), else its
// listed name. A platform string, as the menu's titles take it: most entries need no other form.
OwnedCFString DisplayName(FolderSpec const& folder)
{
    FSSpec spec;
    spec.vRefNum = folder.listedVRefNum;
    spec.parID = folder.listedParID;
    std::memcpy(spec.name, folder.name, sizeof spec.name);
    if (CFStringRef displayName = FSpGetDisplayName(spec))
        return OwnedCFString(displayName);
    CString listed(folder.name);
    CFStringRef name = listed.GetCFString();
    CFRetain(name);
    return OwnedCFString(name);
}
} // namespace

void CDelvetree::Initialize() {}

bool CDelvetree::IsInside(SInt16 vRefNum, SInt32 dirID) const
{
    for (PathFolder const& folder : mPath)
        if (folder.dirID == dirID && folder.vRefNum == vRefNum)
            return true;
    return false;
}

// Aliases are listed under the alias's name. The listing ends at the first failing positional
// lookup, or when the menu has examined `most` items.
bool CDelvetree::ListSubfolders(SInt16 vRefNum, SInt32 dirID, std::vector<FolderSpec>& folders, size_t most)
{
    if (mItemsExamined >= most)
        return false;
    Str255 name;
    for (long index = 1; index <= INT16_MAX; ++index) {
        CInfoPBRec pb;
        std::memset(&pb, 0, sizeof pb);
        name[0] = 0;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = dirID;
        pb.hFileInfo.ioFDirIndex = SInt16(index);
        if (PBGetCatInfoSync(&pb) != noErr)
            break;
        if (++mItemsExamined > most)
            return false;
        bool isFolder = (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
        UInt16 flags = isFolder ? pb.dirInfo.ioDrUsrWds.finderFlags : pb.hFileInfo.ioFlFndrInfo.finderFlags;
        if (flags & kIsInvisible)
            continue;
        if (name[0] > 0 && name[1] == '.')
            continue;
        FolderSpec folder;
        if (!(flags & kIsAlias)) {
            // The listing already tells what resolving would: an item that is no alias
            // resolves to itself, and the catalog lists by position only items it can look at
            // (none in a folder that cannot be searched), so only folders are kept and nothing
            // else is looked up.
            if (!isFolder)
                continue;
            FillSpec(pb, name, pb.dirInfo.ioVRefNum, pb.dirInfo.ioDrParID, folder);
            folders.push_back(folder);
            continue;
        }
        FSSpec spec;
        spec.vRefNum = pb.hFileInfo.ioVRefNum;
        spec.parID = isFolder ? pb.dirInfo.ioDrParID : pb.hFileInfo.ioFlParID;
        CopyName(name, spec.name);
        SInt16 const listedVRefNum = spec.vRefNum;
        SInt32 const listedParID = spec.parID;
        Boolean targetIsFolder = false;
        Boolean wasAliased = false;
        if (ResolveAliasFileWithMountFlagsNoUI(&spec, false, &targetIsFolder, &wasAliased, 0) != noErr ||
            !targetIsFolder)
            continue;
        if (wasAliased) {
            CInfoPBRec target;
            if (LookUpByName(spec.vRefNum, spec.parID, spec.name, target) != noErr)
                continue;
            FillSpec(target, name, listedVRefNum, listedParID, folder);
        } else {
            FillSpec(pb, name, listedVRefNum, listedParID, folder);
        }
        folders.push_back(folder);
    }
    return true;
}

void CDelvetree::ExamineContext(AEDesc const& context, AEDesc& commandList)
{
    mFolders.clear();
    mNextCommandID = 100;
    mPath.clear();
    mItemsExamined = 0;

    long count = 0;
    UErrors::ThrowIfError(AECountItems(&context, &count));
    long folderCount = 0;
    FSSpec selected;
    for (long n = 1; n <= count; ++n) {
        FSRef ref;
        if (AEGetNthFSRef(context, n, ref) != noErr)
            continue;
        Boolean isFolder = false;
        Boolean wasAliased = false;
        if (FSResolveAliasFileWithMountFlags(&ref, false, &isFolder, &wasAliased, kResolveAliasFileNoUI) != noErr ||
            !isFolder)
            continue;
        FSSpec spec;
        if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr)
            continue;
        selected = spec;
        ++folderCount;
    }
    if (folderCount != 1)
        return;

    CInfoPBRec pb;
    UErrors::ThrowIfError(LookUpByName(selected.vRefNum, selected.parID, selected.name, pb));
    SInt32 dirID = pb.dirInfo.ioDrDirID;

    CAEDesc topMenu;
    UErrors::ThrowIfError(AECreateList(nullptr, 0, false, &topMenu));
    mOpenText = UResources::GetString(str_OpenText);
    std::vector<FolderSpec>& subfolders = mLevels[0].folders;
    subfolders.clear();
    static_cast<void>(ListSubfolders(selected.vRefNum, dirID, subfolders, SIZE_MAX));
    if (subfolders.empty())
        return;
    mPath.push_back(PathFolder{selected.vRefNum, dirID});
    SortOrder(subfolders, mNames, mLevels[0].order);
    for (size_t index : mLevels[0].order)
        AddSubfolder(mLevels[0].folders[index], topMenu, 1);
    mPath.clear();

    UErrors::ThrowIfError(AddSubMenuToAEDescList(UResources::GetString(str_MenuText), std::move(topMenu), commandList));
}

void CDelvetree::AddSubfolder(FolderSpec const& folder, AEDesc& parentList, long level)
{
    SInt32 id = mNextCommandID++;
    mFolders.push_back(FolderData{id, folder.vRefNum, folder.dirID});

    // A link back into the menu's own path is not followed again, and a listing that the bound
    // on examined items cuts short is not shown in part.
    // The listing goes into the room of its level, reused from one folder to the next: the
    // level above keeps its own while this one is filled. A level the menu does not have gets
    // room of its own.
    Level unpooled;
    Level& here = level >= 1 && level < kDeepestLevel ? mLevels[size_t(level)] : unpooled;
    std::vector<FolderSpec>& subfolders = here.folders;
    subfolders.clear();
    if (level < kDeepestLevel && !IsInside(folder.vRefNum, folder.dirID) &&
        !ListSubfolders(folder.vRefNum, folder.dirID, subfolders, mMostItemsExamined))
        subfolders.clear();
    OwnedCFString const title = DisplayName(folder);

    if (subfolders.empty()) {
        UErrors::ThrowIfError(AddCommandToAEDescList(title.Get(), id, parentList));
        return;
    }
    if (mOpenText.GetLength() == 0)
        mOpenText = UResources::GetString(str_OpenText);
    CAEDesc submenu;
    UErrors::ThrowIfError(AECreateList(nullptr, 0, false, &submenu));
    OwnedCFString const openText = OpenEntryText(mOpenText.GetCFString(), title.Get());
    UErrors::ThrowIfError(AddCommandToAEDescList(openText.Get(), id, submenu));
    if (mDivider.dataHandle == nullptr)
        UErrors::ThrowIfError(MakeDividerRecord(mDivider));
    UErrors::ThrowIfError(AEPutDesc(&submenu, 0, &mDivider));
    mPath.push_back(PathFolder{folder.vRefNum, folder.dirID});
    SortOrder(subfolders, mNames, here.order);
    for (size_t index : here.order)
        AddSubfolder(here.folders[index], submenu, level + 1);
    mPath.pop_back();
    UErrors::ThrowIfError(AddSubMenuToAEDescList(title.Get(), std::move(submenu), parentList));
}

OSStatus CDelvetree::HandleSelection(AEDesc const&, long commandID)
{
    for (FolderData const& entry : mFolders) {
        if (entry.commandID != commandID)
            continue;
        FSSpec spec;
        static unsigned char const kNoName[1] = {0};
        OSErr err = FSMakeFSSpec(entry.vRefNum, entry.dirID, kNoName, &spec);
        if (err != noErr)
            return err;
        return MoreFEOpenFile(&spec);
    }
    return noErr;
}

void CDelvetree::PostMenuCleanup() { mFolders.clear(); }

CContextMenu* CContextMenu::CreateContextMenu() { return new CDelvetree; }

CFUUIDRef CContextMenu::GetCMPlugInFactoryID()
{
    // 4C1D92A7-6B3E-4F05-9A8C-2E71D0B5F364
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x4C, 0x1D, 0x92, 0xA7, 0x6B, 0x3E, 0x4F, 0x05, 0x9A, 0x8C, 0x2E,
                                          0x71, 0xD0, 0xB5, 0xF3, 0x64);
}
