#pragma once
// The plug-in instance that the Contextual Menu Manager holds. Its function table is the
// platform's contextual-menu interface: the three COM base entries, then the three menu entries.
#include "plugin/CContextMenu.h"

#include <carbon/AppleEvents.h>
#include <carbon/CFPlugInCOM.h>
#include <carbon/CFUUID.h>
#include <carbon/ContextualMenuPlugins.h>

// The host takes a pointer to this record as a pointer to a pointer to the function table, so
// interfaceTable comes first.
struct PlugInInstance {
    ContextualMenuInterfaceStruct* interfaceTable;
    CFUUIDRef factoryID;
    UInt32 refCount;
    CContextMenu* menu;
};

// The factory named in the bundle's information: an instance for the Contextual Menu
// Manager's plug-in type, null for any other type.
extern "C" __attribute__((visibility("default"))) void* CMPlugInFactory(CFAllocatorRef allocator, CFUUIDRef typeID);
