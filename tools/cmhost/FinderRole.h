#pragma once
// cmhost plays the Finder: it is registered as the process with creator "MACS" and type "FNDR",
// and its handler for open-documents events ("aevt"/"odoc") opens each item with the desktop.
// Plug-ins send those events while they handle a selection; they are queued and delivered when
// cmhost dispatches them after the menu calls have returned.
#include "carbon/AppleEvents.h"
#include "carbon/Processes.h"

#include <string>

// Opens one item: with the desktop, or by printing "open PATH".
class ItemOpener {
public:
    virtual ~ItemOpener() = default;
    virtual bool Open(std::string const& path) = 0;
};

// Opens the folder in the desktop's file manager: its D-Bus interface, else the default
// application for folders, else xdg-open; never through a shell.
class DesktopOpener : public ItemOpener {
public:
    bool Open(std::string const& path) override;
};

// Prints "open PATH" on stdout.
class PrintingOpener : public ItemOpener {
public:
    bool Open(std::string const& path) override;
};

class FinderRole {
public:
    explicit FinderRole(ItemOpener& opener);
    ~FinderRole();
    FinderRole(FinderRole const&) = delete;
    FinderRole& operator=(FinderRole const&) = delete;

    // False, with a reason, when cmhost cannot take the Finder's place.
    bool Register(std::string& problem);
    // Delivers the events that plug-ins have sent; false when an item could not be opened.
    bool DispatchEvents();

private:
    static OSErr HandleOpenDocuments(AppleEvent const* event, AppleEvent* reply, SRefCon refCon);
    OSErr OpenDocuments(AppleEvent const& event);

    ItemOpener& mOpener;
    ProcessSerialNumber mProcess{0, 0};
    bool mRegistered = false;
    bool mHandlerInstalled = false;
    bool mFailed = false;
};
