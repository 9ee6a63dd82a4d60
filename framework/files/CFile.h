#pragma once
// The data fork of one file: opened through a CFSObject, read and written at the fork's
// position, closed when the object goes.
#include "framework/files/CFSObject.h"

class CFile {
public:
    enum OpenMode { kReadOnly = 0, kReadWrite = 1 };

    CFile();
    explicit CFile(CFSObject const& file);
    virtual ~CFile();
    CFile(CFile const&) = delete;
    CFile& operator=(CFile const&) = delete;

    // Reads count bytes at the position; a read that reaches the end throws -39 with what was
    // there in the buffer.
    virtual void ReadBytes(void* buffer, long long count);
    virtual void WriteBytes(void const* buffer, long long count);

    void Open(int mode);
    // Close and Flush throw when the file system says written bytes may be lost; a closing
    // file is closed either way. The destructor closes too but cannot report, so a writer
    // that must know closes first.
    void Close();
    unsigned char IsOpen() const { return mForkRef != -1; }
    long long GetSize();
    void SetSize(long long size);
    long long GetPosition();
    void SetPosition(long long offset, unsigned char fromStart);
    void Flush();

    CFSObject const& GetFile() const { return mFile; }

protected:
    CFSObject mFile;
    short mForkRef = -1;
};
