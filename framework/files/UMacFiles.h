#pragma once
// Where the running deliverable lives and the user's standard folders.
#include <carbon/CFBundle.h>
#include <carbon/Files.h>

class UMacFiles {
public:
    // The deliverable's own bundle (not owned): the main bundle in a program; in a plug-in the
    // bundle carrying the product identifier, or null.
    static CFBundleRef GetProcessBundle();
    // The folder that holds the deliverable's bundle.
    static void GetProcessFolder(FSRef& folder);
    // The folder domain for user folders.
    static short GetUserDomain();
    // The user's folder of a platform folder type, created when missing.
    static void FindUserFolder(unsigned long folderType, FSRef& folder);
};
