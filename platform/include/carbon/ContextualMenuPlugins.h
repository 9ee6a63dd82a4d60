#pragma once
// Contextual Menu Manager: the interface that contextual-menu plug-ins implement, the keywords of
// the menu item records they hand back, and the host side that finds, loads and calls them.
//
// A plug-in is a CFPlugIn bundle ("NAME.plugin") with a factory for kContextualMenuTypeID. Its
// instance answers QueryInterface for kContextualMenuInterfaceID with a pointer to a pointer to
// a ContextualMenuInterfaceStruct. The host hands ExamineContext a descriptor list of the
// selected items and an item list; each item the plug-in appends is a record with "pnam" (the
// title, "TEXT" in Mac OS Roman or "utxt" in UTF-16), "cmcd" (command ID), "cmsb" (a submenu:
// again a list of item records) and "cmat" (menu item attributes).
#include "carbon/AppleEvents.h"
#include "carbon/CFPlugInCOM.h"
#include "carbon/CFString.h"
#include "carbon/CFUUID.h"
#include "carbon/MacMemory.h"
#include "carbon/MacTypes.h"

// Plug-in type of the Contextual Menu Manager: 2F6522E9-3E66-11D5-80A7-003065B300BC.
#define kContextualMenuTypeID                                                                                 \
    CFUUIDGetConstantUUIDWithBytes(nullptr, 0x2F, 0x65, 0x22, 0xE9, 0x3E, 0x66, 0x11, 0xD5, 0x80, 0xA7, 0x00, \
                                   0x30, 0x65, 0xB3, 0x00, 0xBC)
// The contextual-menu interface: 32997B62-3E66-11D5-BEAB-003065B300BC.
#define kContextualMenuInterfaceID                                                                            \
    CFUUIDGetConstantUUIDWithBytes(nullptr, 0x32, 0x99, 0x7B, 0x62, 0x3E, 0x66, 0x11, 0xD5, 0xBE, 0xAB, 0x00, \
                                   0x30, 0x65, 0xB3, 0x00, 0xBC)

// Keywords of a menu item record (the title is keyAEName, "pnam").
enum : AEKeyword {
    keyContextualMenuCommandID = 0x636D6364,  // 'cmcd' (typeSInt32)
    keyContextualMenuSubmenu = 0x636D7362,    // 'cmsb' (a list of item records)
    keyContextualMenuAttributes = 0x636D6174  // 'cmat' (typeSInt32)
};

// Menu item attributes: the parent item of a submenu can be chosen itself.
enum : SInt32 { kMenuItemAttrSubmenuParentChoosable = 4 };

// The function table of the contextual-menu interface, in slot order. The command ID is passed
// as a long, so that an implementation may take it as a long or as a 32-bit integer.
struct ContextualMenuInterfaceStruct {
    IUNKNOWN_C_GUTS;
    OSStatus (*ExamineContext)(void* thisInstance, AEDesc const* inContext, AEDescList* outCommandPairs);
    OSStatus (*HandleSelection)(void* thisInstance, AEDesc* inContext, long inCommandID);
    void (*PostMenuCleanup)(void* thisInstance);
};

// Host side. The loaded plug-ins of one host, counted from 0 in folder order (by bundle name
// within a folder).
typedef struct OpaqueCMPlugInSet* PlatformCMPlugInSetRef;

// Receives one line (no line end) for each plug-in that cannot be used, naming its bundle and
// the reason; the plug-in is skipped and the others are still loaded.
typedef void (*PlatformCMDiagnosticProc)(char const* message, void* refCon);

// One menu item record read back by the host, valid during the call that shows it.
struct PlatformCMItemRecord {
    char const* title;       // the title in UTF-8 (not terminated); null when the record has none
    size_t titleLength;
    Boolean hasCommandID;
    SInt32 commandID;
    Boolean hasAttributes;
    SInt32 attributes;
    Boolean hasSubmenu;
};

// The host's side of reading an item list. depth is 1 for the plug-in's own list, index counts
// from 1 within each list.
struct PlatformCMItemReader {
    void* refCon;
    // A menu item record. Answers whether to read its submenu now: when it does and the record
    // has one, the submenu's items follow at depth + 1, then endSubmenu.
    Boolean (*item)(void* refCon, long depth, long index, PlatformCMItemRecord const* record);
    void (*endSubmenu)(void* refCon, long depth);
    // Item index of a list at depth is no menu item record (errAEWrongDataType) or damaged
    // (errAECorruptData, and the rest of that list is left out).
    void (*badItem)(void* refCon, long depth, long index, OSStatus error);
    // A submenu at depth whose item list cannot be read at all.
    void (*badList)(void* refCon, long depth, OSStatus error);
};

PLATFORM_EXTERN_C_BEGIN

// Loads the "*.plugin" bundles of a folder (a POSIX path) and makes one interface per
// contextual-menu factory. With a null path it searches the user's Contextual Menu Items folder
// ($XDG_DATA_HOME/Contextual Menu Items), then "lib/Contextual Menu Items" of the running
// program's own prefix, of /usr/local and of /usr, skipping those that do not exist; a bundle
// whose identifier was loaded from an earlier folder is left out, so a user's bundle wins over a
// system one.
// fnfErr (and no set) when a given folder does not exist; unusable plug-ins go to diagnostics.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCMLoadPlugIns(char const* folderPath,
                                                            PlatformCMDiagnosticProc diagnostics, void* refCon,
                                                            PlatformCMPlugInSetRef* outSet);
// Whether plug-ins would be loaded from the folder at path (a POSIX path, links followed): the
// one rule the loader applies to every plug-ins folder, for installers to apply before they
// write into one. noErr when it would (or when the folder does not exist yet); afpAccessDenied
// when another user (not root) owns it or its group or others can write it, with the reason as
// one UTF-8 line in reason (cut to reasonSize, NUL included) when reason is not null.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCMCheckPlugInFolder(char const* path, char* reason, size_t reasonSize);
// Releases every interface and plug-in of the set.
PLATFORM_API void PlatformCMUnloadPlugIns(PlatformCMPlugInSetRef plugIns);

PLATFORM_API ItemCount PlatformCMCountPlugIns(PlatformCMPlugInSetRef plugIns);
// The folders the set was loaded from, or searched, in order (owned by the set).
PLATFORM_API ItemCount PlatformCMCountPlugInFolders(PlatformCMPlugInSetRef plugIns);
PLATFORM_API char const* PlatformCMGetPlugInFolder(PlatformCMPlugInSetRef plugIns, ItemCount index);
// The bundle identifier of plug-in index (owned by the set; null when the bundle has none).
PLATFORM_API CFStringRef PlatformCMGetPlugInIdentifier(PlatformCMPlugInSetRef plugIns, ItemCount index);

// The three menu calls of plug-in index. ExamineContext makes a new, empty item list in
// outItems, lets the plug-in fill it and leaves it to the caller to dispose of.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCMExamineContext(PlatformCMPlugInSetRef plugIns, ItemCount index,
                                                               AEDesc const* context, AEDescList* outItems);
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCMHandleSelection(PlatformCMPlugInSetRef plugIns, ItemCount index,
                                                                AEDesc* context, long commandID);
PLATFORM_API void PlatformCMPostMenuCleanup(PlatformCMPlugInSetRef plugIns, ItemCount index);

// Reads an item list and the submenus in it in place, in menu order, item by item to the
// reader; nothing is copied. The title is decoded from "TEXT" (Mac OS Roman), "utxt" (UTF-16;
// unpaired surrogates become U+FFFD) or "utf8", other types coerced to text. The result is the
// error of the list itself (errAENotAEDesc, errAEWrongDataType, errAECorruptData); problems
// inside it go to the reader.
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCMReadItems(AEDescList const* items, PlatformCMItemReader const* reader);

PLATFORM_EXTERN_C_END
