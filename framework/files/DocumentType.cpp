#include "framework/files/DocumentType.h"

#include "framework/files/CStream.h"

void DocumentType::Write(CStream& stream) const
{
    stream << mName << mRole << static_cast<long>(mFileTypes.size());
    for (unsigned long type : mFileTypes)
        stream << type;
    stream << static_cast<long>(mExtensions.size());
    for (CString const& extension : mExtensions)
        stream << extension;
}

void DocumentType::Read(CStream& stream)
{
    stream >> mName >> mRole;
    // Counts come from outside: each item read is checked against the stream's end, so a
    // count beyond it ends in the stream's end-of-file error.
    long count = 0;
    stream >> count;
    for (long i = 0; i < count; ++i) {
        unsigned long type = 0;
        stream >> type;
        mFileTypes.push_back(type);
    }
    stream >> count;
    for (long i = 0; i < count; ++i) {
        CString extension;
        stream >> extension;
        mExtensions.push_back(extension);
    }
}
