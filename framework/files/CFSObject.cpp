#include "framework/files/CFSObject.h"

#include "framework/files/FileNames.h"
#include "framework/core/UErrors.h"
#include "framework/files/UMacFiles.h"

#include <carbon/Carbon.h>

#include <cstring>

namespace {

constexpr unsigned long kDesktopCode = 0x4465736B; // 'Desk'
constexpr unsigned long kPreferencesCode = 0x50726566; // 'Pref'
constexpr unsigned long kTemporaryCode = 0x54656D70; // 'Temp'
constexpr unsigned long kProcessCode = 0x50726F63; // 'Proc'

} // namespace

CFSObject::CFSObject() = default;

CFSObject::CFSObject(FSRef const& ref)
{
    SetFSRef(ref);
}

CFSObject::CFSObject(FSSpec const& spec)
{
    FSRef ref;
    UErrors::ThrowIfError(FSpMakeFSRef(&spec, &ref));
    SetFSRef(ref);
}

CFSObject::CFSObject(CString const& path)
{
    FSRef ref;
    // The text of a CString is NUL-terminated UTF-8.
    static unsigned char const kEmpty = 0;
    UInt8 const* bytes = path.GetText() ? path.GetText() : &kEmpty;
    // FSPathMakeRef fails for a path that names nothing, so this constructor needs an existing
    // item, unlike the forms that take a parent or folder code and a name.
    UErrors::ThrowIfError(FSPathMakeRef(bytes, &ref, nullptr));
    SetFSRef(ref);
}

CFSObject::CFSObject(unsigned long folderCode)
{
    SetFolderID(folderCode);
}

CFSObject::CFSObject(unsigned long folderCode, CString const& name) : mName(name)
{
    SetFolderID(folderCode);
    // SetFolderID leaves the folder in mRef. It becomes the parent here, and clearing mRefKnown
    // makes the named item be looked up on first use.
    mParentRef = mRef;
    mParentKnown = 1;
    mRefKnown = 0;
}

CFSObject::CFSObject(CFSObject const& parent, CString const& name) : mName(name)
{
    // A parent that cannot be resolved does not throw here. mParentKnown then becomes 0, and a
    // later lookup of this object gives fnfErr.
    parent.GetFSRef(false);
    mParentRef = parent.mRef;
    mParentKnown = parent.mRefKnown;
    mRefKnown = 0;
}

void CFSObject::SetFSRef(FSRef const& ref) const
{
    FSCatalogInfo info;
    HFSUniStr255 name;
    FSRef const copy = ref; // ref may be this object's own field
    FSCatalogInfoBitmap const which = kFSCatInfoNodeFlags | kFSCatInfoFinderInfo;
    // The parent is requested only when it is unknown, so one set earlier stays in place.
    OSErr err = FSGetCatalogInfo(&copy, which, &info, &name, nullptr, mParentKnown ? nullptr : &mParentRef);
    if (err != noErr) {
        // A failed query does not throw; the caller sees it as mRefKnown being 0.
        mRefKnown = 0;
        return;
    }
    // A name already given is kept; only an unnamed object takes the one on disk.
    if (mName.GetLength() == 0)
        mName = CStringCreateFromHFSUniStr255(name);
    // Type and creator belong to files. A folder's finderInfo has a different layout, so for
    // folders both fields stay as they are.
    if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) {
        FileInfo finderInfo;
        std::memcpy(&finderInfo, info.finderInfo, sizeof finderInfo);
        mFileType = finderInfo.fileType;
        mCreator = finderInfo.fileCreator;
    }
    mRef = copy;
    mRefKnown = 1;
    mParentKnown = 1;
}

void CFSObject::GetFSRef(FSRef& out, unsigned char mustExist) const
{
    out = *GetFSRef(mustExist);
}

// Returns a known reference without asking the file system again, otherwise looks mName up in the
// parent. If the lookup fails and mustExist is 0, the result still points to mRef, which then
// holds no reference to the item; test mRefKnown or Exists() before using it.
FSRef const* CFSObject::GetFSRef(unsigned char mustExist) const
{
    if (mRefKnown)
        return &mRef;
    HFSUniStr255 name;
    CStringGetHFSUniStr255(mName, name);
    FSRef found;
    OSErr err = mParentKnown ? FSMakeFSRefUnicode(&mParentRef, name.length, name.unicode, kTextEncodingUnicodeDefault, &found)
                             : static_cast<OSErr>(fnfErr);
    if (err == noErr)
        SetFSRef(found);
    else if (mustExist)
        UErrors::ThrowError(err);
    return &mRef;
}

unsigned char CFSObject::Exists() const
{
    GetFSRef(false);
    return mRefKnown;
}

void CFSObject::InitParent() const
{
    // The parent is read from the item itself, so mRef must already refer to one that exists.
    UErrors::ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoNone, nullptr, nullptr, nullptr, &mParentRef));
    mParentKnown = 1;
}

// The type and creator go to disk with the creation call, so SetFileType and SetFileCreator must
// come before it to take effect.
void CFSObject::CreateFile() const
{
    if (!mParentKnown)
        InitParent();
    HFSUniStr255 name;
    CStringGetHFSUniStr255(mName, name);
    FSCatalogInfo info;
    std::memset(&info, 0, sizeof info);
    FileInfo finderInfo{};
    finderInfo.fileType = static_cast<OSType>(mFileType);
    finderInfo.fileCreator = static_cast<OSType>(mCreator);
    std::memcpy(info.finderInfo, &finderInfo, sizeof finderInfo);
    FSRef created;
    UErrors::ThrowIfError(FSCreateFileUnicode(&mParentRef, name.length, name.unicode, kFSCatInfoFinderInfo, &info,
                                              &created, nullptr));
    // Keeping the new reference saves later calls the lookup by name.
    mRef = created;
    mRefKnown = 1;
}

void CFSObject::CreateFolder() const
{
    if (!mParentKnown)
        InitParent();
    HFSUniStr255 name;
    CStringGetHFSUniStr255(mName, name);
    FSRef created;
    UErrors::ThrowIfError(FSCreateDirectoryUnicode(&mParentRef, name.length, name.unicode, kFSCatInfoNone, nullptr,
                                                   &created, nullptr, nullptr));
    mRef = created;
    mRefKnown = 1;
}

void CFSObject::Delete() const
{
    unsigned long const type = mFileType;
    unsigned long const creator = mCreator;
    GetFSRef(false);
    OSErr err = noErr;
    if (mRefKnown) {
        err = FSDeleteObject(&mRef);
        if (err == noErr)
            mRefKnown = 0;
    }
    mFileType = type;
    mCreator = creator;
    UErrors::ThrowIfError(err);
}

void CFSObject::Rename(CString const& name)
{
    GetFSRef(true);
    HFSUniStr255 newName;
    CStringGetHFSUniStr255(name, newName);
    FSRef renamed;
    // A rename can make the old reference invalid, so the one handed back replaces it. Name and
    // reference change only after success; a failed rename leaves both alone.
    UErrors::ThrowIfError(FSRenameUnicode(&mRef, newName.length, newName.unicode, kTextEncodingUnicodeDefault, &renamed));
    mRef = renamed;
    mName = name;
    mRefKnown = 1;
}

// Changes nothing on disk. The object now stands for another item in the same parent, to be looked
// up when next needed.
void CFSObject::SetName(CString const& name)
{
    mName = name;
    mRefKnown = 0;
}

void CFSObject::SetParent(CFSObject const& parent)
{
    parent.GetFSRef(false);
    mParentRef = parent.mRef;
    mParentKnown = parent.mRefKnown;
    mRefKnown = 0;
}

void CFSObject::SetFolderID(unsigned long folderCode)
{
    // Cleared first, so that an unknown code, which throws paramErr, leaves the object unresolved.
    mRefKnown = 0;
    FSRef folder;
    switch (static_cast<uint32_t>(folderCode)) {
    case kDesktopCode:
        UMacFiles::FindUserFolder(kDesktopFolderType, folder);
        break;
    case kPreferencesCode:
        UMacFiles::FindUserFolder(kPreferencesFolderType, folder);
        break;
    case kTemporaryCode:
        UMacFiles::FindUserFolder(kChewableItemsFolderType, folder);
        break;
    case kProcessCode:
        UMacFiles::GetProcessFolder(folder);
        break;
    default:
        UErrors::ThrowError(paramErr);
    }
    mRef = folder;
    mRefKnown = 1;
}

long long CFSObject::GetFileSize() const
{
    GetFSRef(true);
    FSCatalogInfo info;
    UErrors::ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info, nullptr, nullptr,
                                           nullptr));
    // A data fork of 1000 bytes and a resource fork of 286 give 1286.
    return static_cast<long long>(info.dataLogicalSize + info.rsrcLogicalSize);
}

void CFSObject::GetFSSpec(FSSpec& spec) const
{
    GetFSRef(true);
    UErrors::ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
}
