#pragma once
// Where the running deliverable lives, the user's standard folders, and what applications
// declare and open.
#include "framework/core/CString.h"
#include "framework/files/DocumentType.h"

#include <carbon/AppleEvents.h>
#include <carbon/CFBundle.h>
#include <carbon/Files.h>

#include <vector>

class CFSObject;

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

    // The item's creator and type (note the order) and, when it has one, its extension (else
    // extension is left as it was). A creator of 0 is replaced by that of the application that
    // would open the item, when there is one.
    static void GetFileInfo(FSRef const& item, unsigned long& creator, unsigned long& type, CString& extension);
    // A packed version (major in BCD; minor and bug fix; stage; non-release) as text: "1.2",
    // "1.2.1", "2.0b5", "10.0d3".
    static CString VersionToString(unsigned long version);
    // a < b as unsigned numbers.
    static unsigned char CompareVersions(unsigned long a, unsigned long b);
    // Open the documents with the application in one request (an empty list opens the
    // application alone); alias files are resolved first, without asking the user. 0 or the
    // error code; never throws.
    [[nodiscard]] static long OpenDocuments(FSRef const& application, std::vector<CFSObject> const& documents);
    [[nodiscard]] static long OpenDocuments(FSRef const& application, AEDesc const& documents);
    // Appends the document types that the application declares (a bundle's information
    // dictionary, else the 'plst' or 'BNDL' and 'FREF' resources of its executable's or its own
    // resource fork), sets version when one is found, and says whether it is a classic
    // application (no bundle dictionary, no 'plst' and no 'carb' resource).
    static void GetApplicationInfo(FSRef const& application, std::vector<DocumentType>& types, CString& version,
                                   unsigned char& isClassic);
};
