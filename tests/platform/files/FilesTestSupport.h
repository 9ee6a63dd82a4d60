#pragma once
// Helpers shared by the File Manager tests.
#include "tests/support/PathRef.h"
#include "carbon/Carbon.h"

#include <cstdint>
#include <string>
#include <vector>

std::u16string U16(char const* utf8);
HFSUniStr255 UniName(std::u16string const& name);
std::u16string NameOf(FSRef const& ref);

// An AppleDouble sidecar with the given Finder flags and file type, and optionally a resource fork.
std::string SidecarBytes(uint32_t type, uint16_t flags, std::string const& resourceFork = "");

struct Listed {
    std::string name; // the Str63 name the lookup wrote
    bool folder;
    uint16_t finderFlags;
    SInt32 id;
    SInt32 parentID;
    SInt16 vRefNum;
};
// Every item of a folder by position, until the lookup fails; the failing code in endCode.
std::vector<Listed> ListFolder(SInt16 vRefNum, SInt32 dirID, OSErr* endCode = nullptr);
void FolderIDs(std::string const& path, SInt16& vRefNum, SInt32& dirID);

// The catalog's speed-only caches on for the scope, whatever PLATFORM_CATALOG_CACHES says: for
// the tests that look at a cache itself.
class CatalogCachesOnForScope {
public:
    CatalogCachesOnForScope();
    ~CatalogCachesOnForScope();
    CatalogCachesOnForScope(CatalogCachesOnForScope const&) = delete;
    CatalogCachesOnForScope& operator=(CatalogCachesOnForScope const&) = delete;

private:
    bool mWasOn;
};
