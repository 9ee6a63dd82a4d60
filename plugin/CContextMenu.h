#pragma once
// What the host glue knows of a contextual menu: the operations the host's calls reach, and
// the two things the concrete plug-in supplies (its factory UUID and its menu object).
#include <carbon/AppleEvents.h>
#include <carbon/CFUUID.h>

class CContextMenu {
public:
    virtual ~CContextMenu() = default;

    // Called once, right after creation.
    virtual void Initialize() = 0;
    // context: descriptor list of the selected items; commandList: the host's list of items.
    virtual void ExamineContext(AEDesc const& context, AEDesc& commandList) = 0;
    // Returns a platform error code.
    virtual OSStatus HandleSelection(AEDesc const& context, long commandID) = 0;
    virtual void PostMenuCleanup() = 0;

    // The factory's UUID, a constant that its users never release.
    static CFUUIDRef GetCMPlugInFactoryID();
    // A new menu object of the concrete plug-in.
    static CContextMenu* CreateContextMenu();
};
