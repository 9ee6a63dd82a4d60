#pragma once
// Process-wide state of the Resource Manager shared by its parts: the chain of open resource
// files, the current file, the resource-loading switch, the table of resource handles and the
// last error.
#include "carbon/Files.h"
#include "carbon/MacTypes.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::resources {

struct ResourceFile;

struct Resource {
    ResourceFile* file = nullptr;
    ResType type = 0;
    SInt16 id = 0;
    bool hasName = false;
    std::string name;
    UInt8 attributes = 0;          // resChanged set while the handle holds unwritten changes
    std::vector<uint8_t> disk;     // the bytes as the file holds them (or will, once written)
    Handle handle = nullptr;       // the resource handle, while there is one
    bool loaded = false;           // the handle holds the data
};

struct ResourceFile {
    SInt16 refNum = 0;
    FSIORefNum fork = 0;
    bool writable = false;
    bool mapChanged = false;
    UInt16 attributes = 0; // file attributes as read, without mapChanged
    FSRef ref{};
    std::u16string forkName;
    std::vector<ResType> types; // in order of the type list, new types appended
    std::vector<std::unique_ptr<Resource>> resources;
};

struct ManagerState {
    std::vector<std::unique_ptr<ResourceFile>> chain; // oldest first
    SInt16 current = 0;                               // 0: the empty system file
    bool resLoad = true;
    std::unordered_map<Handle, Resource*> handles;
    OSErr error = noErr;               // ResError: the last call's result
    SInt16 lastRefNum = 0;             // reference numbers are handed out in turn
    bool applicationFileTried = false; // the program's own resource file was looked for
    bool flushAtExit = false;          // changed files are written back when the process exits
};

// The platform's thread only (docs/platform.md, "Threads").
ManagerState& State();

// Sets the Resource Manager's error and returns it.
inline OSErr SetResError(OSErr err)
{
    State().error = err;
    return err;
}

// Opens the application resource file once per process, before the first call works.
void EnsureApplicationResourceFile();

// Opens a fork as a resource file; the shared part of FSOpenResFile and FSOpenResourceFile.
[[nodiscard]] OSErr OpenResourceFork(FSRef const* ref, std::u16string const& forkName, SInt8 permission, SInt16& refNum);

// Writes a changed file back to its fork.
[[nodiscard]] OSErr WriteResourceFile(ResourceFile& file);

} // namespace platform::resources
