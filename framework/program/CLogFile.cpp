/*
 * Text reaches the file through a WriteBytes override that creates the file if it is missing and,
 * when it is closed, opens it and moves to its end. A formatted message becomes a string write and
 * a line-end write, which both arrive there.
 */
#include "framework/program/CLogFile.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr unsigned long kProcessFolderCode = 0x50726F63; // 'Proc'
constexpr unsigned long kTextFileType = 0x54455854;      // 'TEXT'

CFSObject LogFileObject(CString const& name)
{
    CFSObject file(kProcessFolderCode, name);
    file.SetFileType(kTextFileType);
    return file;
}
} // namespace

CLogFile::CLogFile(CString const& name) : CTextFile(LogFileObject(name)) {}

CLogFile::~CLogFile() = default;

void CLogFile::WriteBytes(void const* buffer, long long count)
{
    if (!mFile.Exists())
        mFile.CreateFile();
    if (!IsOpen()) {
        Open(kReadWrite);
        // Done only on opening: the file stays open, so the next write follows on.
        SetPosition(GetSize(), true);
    }
    CFile::WriteBytes(buffer, count);
}

void CLogFile::WriteMessage(char const* format, ...)
{
    // A longer message is cut at the area's end.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    WriteString(CString(message));
    WriteEOL(1);
}
