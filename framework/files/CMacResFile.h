#pragma once
// The resource fork of one file through the Resource Manager: open it for reading or writing,
// count and fetch resources by type and index, ID or name, add, change and remove them. Every
// call runs with this fork current and leaves the previously current file current afterwards,
// also when it throws. Resources are Resource Manager handles; types are four-character codes;
// names are Pascal strings.
#include "framework/files/CFSObject.h"

class CMacResFile {
public:
    explicit CMacResFile(CFSObject const& file);
    virtual ~CMacResFile();
    CMacResFile(CMacResFile const&) = delete;
    CMacResFile& operator=(CMacResFile const&) = delete;

    // The file must exist. Opening for reading a file without a resource fork throws the
    // Resource Manager's error; for writing, a missing fork is created when first written.
    void Open(unsigned char forWriting);
    void Close();
    unsigned char IsOpen() const { return mRefNum != -1; }
    // Nothing to do: the fork is made when a resource is first added.
    void Create() {}
    short GetRefNum() const { return mRefNum; }

    // 0 when not open.
    short CountTypes();
    unsigned long GetOneType(short index);
    short CountResources(unsigned long type);

    // Null when the fork has no such resource (ID and name forms: also when not open). Without
    // load, the handle's data is not read; with load and detach, the handle becomes the
    // caller's own memory.
    char** GetResourceByIndex(unsigned long type, short index, unsigned char load, unsigned char detach);
    char** GetResourceByID(unsigned long type, short id, unsigned char load, unsigned char detach);
    char** GetResourceByName(unsigned long type, unsigned char const* name, unsigned char load,
                             unsigned char detach);
    short GetUniqueID(unsigned long type);

    // The handle belongs to the Resource Manager once added. ID -1 takes a fresh ID; a null name
    // is the empty name. Throws -38 when not open.
    void AddResource(char** data, unsigned long type, short id, unsigned char const* name);
    void AddResource(void const* data, unsigned long size, unsigned long type, short id, unsigned char const* name);
    // Removes the resource, disposes of its handle and writes the fork.
    void RemoveResource(char** resource);
    // A resource that does not exist is no error. Throw -38 when not open.
    void RemoveResource(unsigned long type, unsigned char const* name);
    void RemoveResource(unsigned long type, short id);
    // Marks the resource changed and writes the fork.
    void UpdateResource(char** resource);

private:
    char** Detached(char** resource, unsigned char load, unsigned char detach);
    void ThrowIfNotOpen() const;

    CFSObject mFile;
    short mRefNum = -1;
};
