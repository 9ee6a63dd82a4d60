#include "framework/files/CFile.h"

#include "framework/core/UErrors.h"

#include <carbon/Files.h>
#include <carbon/MacErrors.h>

#include <cstdint>

namespace {
// One transfer is limited to the platform's 32-bit byte count.
ByteCount TransferCount(long long count)
{
    // Only the low 32 bits count: 0x100000005 asks for 5 bytes, so larger transfers must be split
    // by the caller.
    return static_cast<ByteCount>(static_cast<uint64_t>(count) & 0xFFFFFFFFu);
}
} // namespace

CFile::CFile() = default;

CFile::CFile(CFSObject const& file) : mFile(file) {}

CFile::~CFile()
{
    // A destructor cannot report: a caller that needs to know that everything written reached
    // the file closes it first.
    try {
        Close();
    } catch (...) {
    }
}

void CFile::Open(int mode)
{
    FSRef const* ref = mFile.GetFSRef(true);
    HFSUniStr255 dataFork;
    UErrors::ThrowIfError(FSGetDataForkName(&dataFork));
    FSIORefNum fork = -1;
    UErrors::ThrowIfError(FSOpenFork(ref, dataFork.length, dataFork.unicode, mode == kReadOnly ? fsRdPerm : fsRdWrPerm,
                                     &fork));
    mForkRef = fork;
}

void CFile::Close()
{
    if (mForkRef == -1)
        return;
    // The fork is closed whatever the answer; an error says that what was written may be lost.
    short const fork = mForkRef;
    mForkRef = -1;
    UErrors::ThrowIfError(FSCloseFork(fork));
}

long long CFile::GetSize()
{
    SInt64 size = 0;
    UErrors::ThrowIfError(FSGetForkSize(mForkRef, &size));
    return size;
}

void CFile::SetSize(long long size)
{
    UErrors::ThrowIfError(FSSetForkSize(mForkRef, fsFromStart, size));
}

long long CFile::GetPosition()
{
    SInt64 position = 0;
    UErrors::ThrowIfError(FSGetForkPosition(mForkRef, &position));
    return position;
}

void CFile::SetPosition(long long offset, unsigned char fromStart)
{
    // With fromStart 0, offset is relative to the current position and may be negative.
    UErrors::ThrowIfError(FSSetForkPosition(mForkRef, fromStart ? fsFromStart : fsFromMark, offset));
}

void CFile::ReadBytes(void* buffer, long long count)
{
    ByteCount actual = 0;
    UErrors::ThrowIfError(FSReadFork(mForkRef, fsAtMark, 0, TransferCount(count), buffer, &actual));
}

void CFile::WriteBytes(void const* buffer, long long count)
{
    ByteCount actual = 0;
    UErrors::ThrowIfError(FSWriteFork(mForkRef, fsAtMark, 0, TransferCount(count), buffer, &actual));
}

void CFile::Flush()
{
    if (mForkRef != -1)
        UErrors::ThrowIfError(FSFlushFork(mForkRef));
}
