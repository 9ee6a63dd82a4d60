/*
 * Manages the resources in one file's resource fork. Open stores the file's reference number in
 * mRefNum, where -1 means closed. The Resource Manager works on a global current file, so the
 * methods put a StResFile on the stack before using calls that depend on it. Lookups end in
 * Detached, which decides who owns the handle; changes are written to the fork at once, with
 * ResError tested after each step.
 */
#include "framework/files/CMacResFile.h"

#include "framework/files/StResFile.h"
#include "framework/system/StTempHandle.h"
#include "framework/core/UErrors.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>
#include <carbon/Resources.h>

#include <cstring>

namespace {
// Resource loading off for a scope (when asked), on again afterwards.
class StResLoadOff {
public:
    // Loading is a global Resource Manager setting, so these objects live in small blocks around a
    // single call. With off false the object does nothing.
    explicit StResLoadOff(bool off) : mOff(off)
    {
        if (mOff)
            SetResLoad(false);
    }
    ~StResLoadOff()
    {
        // This turns loading on rather than restoring an earlier setting.
        if (mOff)
            SetResLoad(true);
    }
    // A copy would turn loading on again at the end of its own life, possibly too early.
    StResLoadOff(StResLoadOff const&) = delete;
    StResLoadOff& operator=(StResLoadOff const&) = delete;

private:
    bool mOff;
};

void ThrowResError()
{
    UErrors::ThrowIfError(ResError());
}
} // namespace

CMacResFile::CMacResFile(CFSObject const& file) : mFile(file) {}

CMacResFile::~CMacResFile()
{
    Close();
}

void CMacResFile::Open(unsigned char forWriting)
{
    // FSOpenResFile makes the opened file current; this object brings the previous one back on
    // leaving, also after a throw.
    StResFile current(this);
    FSRef const* ref = mFile.GetFSRef(true);
    short refNum = -1;
    {
        // With loading off, opening does not read in resources marked for preloading.
        StResLoadOff loadOff(true);
        refNum = FSOpenResFile(ref, forWriting ? fsRdWrPerm : fsRdPerm);
    }
    if (refNum == -1) {
        OSErr const error = ResError();
        // resFNotFound stands in when the open failed but ResError() reports 0.
        UErrors::ThrowError(error != noErr ? error : OSErr(resFNotFound));
    }
    mRefNum = refNum;
}

void CMacResFile::Close()
{
    if (mRefNum == -1)
        return;
    // Closing leaves another current file current; closing the current one makes the next
    // older file current.
    CloseResFile(mRefNum);
    mRefNum = -1;
}

short CMacResFile::CountTypes()
{
    if (!IsOpen())
        return 0;
    StResFile current(this);
    return Count1Types();
}

// The index starts at 1 and runs to CountTypes().
unsigned long CMacResFile::GetOneType(short index)
{
    StResFile current(this);
    ResType type = 0;
    Get1IndType(&type, index);
    return type;
}

short CMacResFile::CountResources(unsigned long type)
{
    if (!IsOpen())
        return 0;
    StResFile current(this);
    return Count1Resources(static_cast<ResType>(type));
}

// Turns a resource handle into the caller's own memory if both flags are set. Without load the
// handle may have no data yet, so it stays attached. A handle still attached belongs to the
// Resource Manager and must not be passed to DisposeHandle; a detached one must be disposed of by
// the caller. Null passes through.
char** CMacResFile::Detached(char** resource, unsigned char load, unsigned char detach)
{
    if (resource != nullptr && load && detach) {
        DetachResource(resource);
        ThrowResError();
    }
    return resource;
}

char** CMacResFile::GetResourceByIndex(unsigned long type, short index, unsigned char load, unsigned char detach)
{
    StResFile current(this);
    Handle resource = nullptr;
    {
        StResLoadOff loadOff(!load);
        // The Get1 calls search only the current file, not the older open files behind it, so a
        // resource of the same type elsewhere is not returned.
        resource = Get1IndResource(static_cast<ResType>(type), index);
    }
    return Detached(resource, load, detach);
}

char** CMacResFile::GetResourceByID(unsigned long type, short id, unsigned char load, unsigned char detach)
{
    if (!IsOpen())
        return nullptr;
    StResFile current(this);
    Handle resource = nullptr;
    {
        StResLoadOff loadOff(!load);
        resource = Get1Resource(static_cast<ResType>(type), id);
    }
    return Detached(resource, load, detach);
}

char** CMacResFile::GetResourceByName(unsigned long type, unsigned char const* name, unsigned char load,
                                      unsigned char detach)
{
    if (!IsOpen())
        return nullptr;
    StResFile current(this);
    Handle resource = nullptr;
    {
        StResLoadOff loadOff(!load);
        resource = Get1NamedResource(static_cast<ResType>(type), name);
    }
    return Detached(resource, load, detach);
}

short CMacResFile::GetUniqueID(unsigned long type)
{
    StResFile current(this);
    return Unique1ID(static_cast<ResType>(type));
}

void CMacResFile::ThrowIfNotOpen() const
{
    if (!IsOpen())
        UErrors::ThrowError(fnOpnErr);
}

void CMacResFile::AddResource(char** data, unsigned long type, short id, unsigned char const* name)
{
    ThrowIfNotOpen();
    StResFile current(this);
    // A local copy lets a null name become a valid empty string. Length byte and text are copied
    // together, name[0] + 1 bytes.
    Str255 ownName = {0};
    if (name != nullptr)
        std::memcpy(ownName, name, size_t(name[0]) + 1);
    if (id == -1)
        id = GetUniqueID(type);
    ::AddResource(data, static_cast<ResType>(type), id, ownName);
    // Tested after each call, because the next one would overwrite the error.
    ThrowResError();
    // WriteResource writes this resource's data; UpdateResFile then brings the rest of the file,
    // including its map, up to date.
    WriteResource(data);
    ThrowResError();
    UpdateResFile(mRefNum);
    ThrowResError();
}

void CMacResFile::AddResource(void const* data, unsigned long size, unsigned long type, short id,
                              unsigned char const* name)
{
    Handle copy = nullptr;
    UErrors::ThrowIfError(PtrToHand(data, &copy, static_cast<long>(size)));
    // Disposed of on failure unless the Resource Manager took it already.
    StTempHandle owned(copy);
    AddResource(copy, type, id, name);
    // The handle is now part of the open resource file, so owned must let go of it before its
    // destructor runs.
    owned.Detach();
}

void CMacResFile::RemoveResource(char** resource)
{
    StResFile current(this);
    ::RemoveResource(resource);
    // Must come before the disposal: if the removal failed, the handle is still in the resource
    // map and has to stay valid.
    ThrowResError();
    // Removal only takes the resource out of the map; the memory remains and is released here.
    DisposeHandle(resource);
    UpdateResFile(mRefNum);
    ThrowResError();
}

void CMacResFile::RemoveResource(unsigned long type, unsigned char const* name)
{
    ThrowIfNotOpen();
    // Found without loading, since removal does not need the data.
    if (char** resource = GetResourceByName(type, name, false, false))
        RemoveResource(resource);
}

void CMacResFile::RemoveResource(unsigned long type, short id)
{
    ThrowIfNotOpen();
    if (char** resource = GetResourceByID(type, id, false, false))
        RemoveResource(resource);
}

// The handle must be a resource of this file and still attached: ChangedResource reports an error
// for a detached one, and UpdateResFile writes only the file given by mRefNum.
void CMacResFile::UpdateResource(char** resource)
{
    StResFile current(this);
    ChangedResource(resource);
    ThrowResError();
    UpdateResFile(mRefNum);
    ThrowResError();
}
