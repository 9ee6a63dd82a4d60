#pragma once
// One file or folder, known by its platform reference, or by its parent folder and name (then
// it may stand for an item that does not exist yet and is resolved when needed).
#include "framework/core/CString.h"

#include <carbon/Files.h>

class CFSObject {
public:
    CFSObject();
    explicit CFSObject(FSRef const& ref);
    explicit CFSObject(FSSpec const& spec);
    explicit CFSObject(CString const& path);
    // The folder of a folder code ('Desk', 'Pref', 'Temp', 'Proc'), or the item name in it.
    explicit CFSObject(unsigned long folderCode);
    CFSObject(unsigned long folderCode, CString const& name);
    CFSObject(CFSObject const& parent, CString const& name);
    CFSObject(CFSObject const& other) = default;
    CFSObject& operator=(CFSObject const& other) = default;
    ~CFSObject() = default;

    void SetFileType(unsigned long type) { mFileType = type; }
    void SetFileCreator(unsigned long creator) { mCreator = creator; }
    unsigned long GetFileType() const { return mFileType; }
    unsigned long GetFileCreator() const { return mCreator; }
    CString const& GetName() const { return mName; }

    void SetFSRef(FSRef const& ref) const;
    void GetFSRef(FSRef& out, unsigned char mustExist) const;
    FSRef const* GetFSRef(unsigned char mustExist) const;
    unsigned char Exists() const;
    void InitParent() const;

    void CreateFile() const;
    void CreateFolder() const;
    // Deleting a missing item does nothing; a delete that fails throws and the item stays.
    void Delete() const;
    void Rename(CString const& name);
    void SetName(CString const& name);
    void SetParent(CFSObject const& parent);
    void SetFolderID(unsigned long folderCode);

    long long GetFileSize() const;
    void GetFSSpec(FSSpec& spec) const;

private:
    mutable CString mName;
    mutable unsigned char mRefKnown = 0;
    mutable unsigned char mParentKnown = 0;
    mutable FSRef mRef{};
    mutable FSRef mParentRef{};
    mutable unsigned long mCreator = 0;
    mutable unsigned long mFileType = 0;
};
