#pragma once
// One document type that an application declares: a display name, a Launch Services role
// (1 none, 2 viewer, 4 editor), file types and file name extensions (without the dot).
#include "framework/core/CString.h"

#include <vector>

class CStream;

class DocumentType {
public:
    enum : unsigned long { kRoleNone = 1, kRoleViewer = 2, kRoleEditor = 4 };

    // The stream form: name, role, the number of file types and each of them, the number of
    // extensions and each of them.
    void Write(CStream& stream) const;
    // Appends the file types and extensions read to those already held.
    void Read(CStream& stream);

    CString mName;
    unsigned long mRole = kRoleNone;
    std::vector<unsigned long> mFileTypes;
    std::vector<CString> mExtensions;
};
