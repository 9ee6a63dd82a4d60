#pragma once
// The deliverable's resource store and its lookups; loading from the bundle's XML files.
#include "framework/core/CString.h"
#include "framework/resources/XObject.h"
#include "framework/resources/XResourceData.h"

#include <vector>

class CFSObject;

extern XResourceData sResourceData;

// The resource files loaded at start-up, in order, without their ".xml"; a null entry ends
// the list. Each deliverable defines its own; later files replace earlier files' keys.
extern char const* const sPreloadedResourceNames[];

class UResources {
public:
    // Loads every file of sPreloadedResourceNames; a missing or broken one is skipped.
    static void LoadResources();
    // Loads "NAME.xml" from the deliverable's bundle resources: the file in Resources itself
    // (the development region's texts), then the file of that name in each LANG.lproj folder
    // the user's languages ask for, the most preferred last, each replacing the texts it
    // translates (an empty text, or one without as many "%s" and "%d" as the base text, is not
    // taken).
    // True when a file was found and every file found was read and parsed to its end
    // (problems the parser logs do not count).
    static unsigned char LoadResource(CString const& name);
    // Loads the given file, whatever its name. Never throws.
    static unsigned char LoadResource(CFSObject const& file);

    // The text for key; the key itself when it has no text.
    static CString GetString(CString const& key);
    static XMenu GetMenu(CString const& name);
#if !FW_PLUGIN
    static std::vector<XMenu> GetMenuBar();
#endif
    // The window of that name, loading the file named after it ("NAME.xml") when no loaded
    // file has defined it yet. An unknown window comes back with an empty kind.
    static XWindow GetWindow(CString const& name);

    // A malloc'ed copy of a classic resource of the current resource file, found by name or by
    // ID; the caller frees it. NULL (size 0) when there is no such resource or no memory.
    static void* GetResource(unsigned long type, CString const& name, long& size);
    static void* GetResource(unsigned long type, short id, long& size);
};

// Holds a resource in memory, locked, for a scope. The lock owns the resource: the end of the
// scope restores the handle's state and releases the resource, so the handle is not valid
// afterwards.
class StLockResource {
public:
    explicit StLockResource(char** handle);
    ~StLockResource();
    StLockResource(StLockResource const&) = delete;
    StLockResource& operator=(StLockResource const&) = delete;

    char* Get() const { return mPointer; }

private:
    char** mHandle;
    char* mPointer;
    signed char mState;
};
