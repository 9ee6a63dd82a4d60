// The resources of the open files: lookups in the current file or down the chain, resource
// handles and their attributes, and changes to the current file.
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "carbon/Resources.h"
#include "memory/HandleAccess.h"
#include "resources/ResourceState.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace platform::resources;

namespace {

// Finds resources in the open files, hands out Memory Manager handles for them and records changes
// for a later write. Lookups end in Found and HandleFor, which create the handle on first use and
// fill it from the resource's disk bytes while loading is on. Calls that take a handle go back
// through FromHandle, which trusts the shared handle table only if the block is alive and still
// flagged as a resource. Edits set resChanged for data and mapChanged for the file; the fork
// itself is written by the code that updates or closes files.
constexpr SInt16 kFirstUniqueID = 128; // IDs below are reserved for the system

// Null when kSystemResFile is current, as no file in the chain has that number. Callers treat this
// as a file without resources, except AddResource, which fails.
ResourceFile* CurrentFile()
{
    ManagerState& state = State();
    for (auto& file : state.chain) {
        if (file->refNum == state.current)
            return file.get();
    }
    return nullptr;
}

// The files a chain-wide lookup visits: the current one, then the older ones.
std::vector<ResourceFile*> SearchPath()
{
    ManagerState& state = State();
    std::vector<ResourceFile*> files;
    bool found = false;
    for (auto it = state.chain.rbegin(); it != state.chain.rend(); ++it) {
        // The chain runs from oldest to newest, so this walks it backwards and starts collecting
        // at the current file. With 1, 2 and 3 open and 2 current the result is 2, 1; file 3 is
        // not searched.
        found = found || (*it)->refNum == state.current;
        if (found)
            files.push_back(it->get());
    }
    return files;
}

// The resource behind a handle, or null when the handle is not (or no longer) one of ours.
Resource* FromHandle(Handle h)
{
    ManagerState& state = State();
    auto it = state.handles.find(h);
    if (it == state.handles.end())
        return nullptr;
    if (!platform::memory::IsLiveHandle(h) || !(HGetState(h) & kHandleIsResourceMask)) {
        // Disposed of behind our back; the address may since have been reused.
        it->second->handle = nullptr;
        it->second->loaded = false;
        // Erasing ends the life of the iterator, so the Resource it leads to is reset first.
        state.handles.erase(it);
        return nullptr;
    }
    return it->second;
}

void ApplyHandleAttributes(Resource& resource)
{
    if (resource.attributes & resLocked)
        HLock(resource.handle);
    if (resource.attributes & resPurgeable)
        HPurge(resource.handle);
}

// Copies the disk bytes into the existing handle. A resource that is already loaded is left alone,
// so changes made through the handle are not overwritten by the old contents.
[[nodiscard]] OSErr Load(Resource& resource)
{
    if (resource.loaded)
        return noErr;
    Size const size = Size(resource.disk.size());
    SetHandleSize(resource.handle, size);
    // SetHandleSize returns nothing; its failure shows only in MemError, which has to be read
    // before another Memory Manager call replaces it.
    OSErr err = MemError();
    if (err != noErr)
        return err;
    if (size > 0)
        std::memcpy(*resource.handle, resource.disk.data(), size_t(size));
    resource.loaded = true;
    // Locking and purgeability come after the resize and the copy: a locked block may be unable to
    // grow, and a purgeable one could be emptied before it is filled.
    ApplyHandleAttributes(resource);
    return noErr;
}

// The resource's handle, made (and loaded, when loading is on) as needed. Sets ResError.
Handle HandleFor(Resource& resource)
{
    ManagerState& state = State();
    if (resource.handle && !FromHandle(resource.handle))
        resource.handle = nullptr;
    if (!resource.handle) {
        // An empty handle is made even while loading is off, so the caller gets something to
        // identify the resource by and to pass to LoadResource.
        Handle h = NewHandle(0);
        if (!h) {
            SetResError(memFullErr);
            return nullptr;
        }
        // The flag and the table entry belong together: FromHandle rejects a handle that lacks
        // either one.
        platform::memory::SetHandleResourceFlag(h, true);
        resource.handle = h;
        resource.loaded = false;
        state.handles[h] = &resource;
    }
    if (state.resLoad) {
        OSErr err = Load(resource);
        // The empty handle stays registered after a failed load, so a later lookup uses it again
        // and retries.
        if (err != noErr) {
            SetResError(err);
            return nullptr;
        }
    }
    SetResError(noErr);
    return resource.handle;
}

// The first match is the only one: the parser refuses duplicate IDs within a type, and AddResource
// and SetResInfo keep them out.
Resource* FindByID(ResourceFile& file, ResType type, SInt16 id)
{
    for (auto& resource : file.resources) {
        if (resource->type == type && resource->id == id)
            return resource.get();
    }
    return nullptr;
}

Resource* FindByName(ResourceFile& file, ResType type, ConstStr255Param name)
{
    for (auto& resource : file.resources) {
        // name is a Pascal string, with its length in name[0] and the text from name + 1. The
        // comparison is byte for byte, so upper and lower case differ.
        if (resource->type == type && resource->hasName && resource->name.size() == name[0] &&
            std::memcmp(resource->name.data(), name + 1, name[0]) == 0)
            return resource.get();
    }
    return nullptr;
}

Resource* FindByIndex(ResourceFile& file, ResType type, long& index)
{
    for (auto& resource : file.resources) {
        // The count goes down only for resources of the right type, because && stops before
        // --index otherwise. What remains is left in index for the next file: for index 5 and a
        // first file with 3 matches, 2 remains and the second match of the next file is returned.
        if (resource->type == type && --index == 0)
            return resource.get();
    }
    return nullptr;
}

long CountOf(ResourceFile const& file, ResType type)
{
    return long(std::count_if(file.resources.begin(), file.resources.end(),
                              [type](auto const& resource) { return resource->type == type; }));
}

// ResourceCount is a 16-bit type, so a larger total is reported as 32767 instead of wrapping to a
// negative count.
ResourceCount Clamp(long count)
{
    return ResourceCount(std::min<long>(count, SHRT_MAX));
}

Handle Found(Resource* resource)
{
    if (!resource) {
        SetResError(resNotFound);
        return nullptr;
    }
    return HandleFor(*resource);
}

// The resource of a handle whose file may be changed; sets ResError and returns null otherwise.
Resource* Changeable(Handle h, OSErr notResource)
{
    // notResource lets the caller choose the error for a handle that is not a resource:
    // RemoveResource reports rmvResFailed, the others resNotFound.
    Resource* resource = FromHandle(h);
    if (!resource) {
        SetResError(notResource);
        return nullptr;
    }
    if (!resource->file->writable) {
        SetResError(wrPermErr);
        return nullptr;
    }
    return resource;
}

// Cuts the link between resource and handle without disposing of the block, which then is an
// ordinary handle. The caller either disposes of it, as ReleaseResource does, or leaves it to the
// program.
void ForgetHandle(Resource& resource)
{
    State().handles.erase(resource.handle);
    platform::memory::SetHandleResourceFlag(resource.handle, false);
    resource.handle = nullptr;
    resource.loaded = false;
}

bool IDUsed(std::vector<ResourceFile*> const& files, ResType type, SInt16 id)
{
    for (ResourceFile* file : files) {
        if (FindByID(*file, type, id))
            return true;
    }
    return false;
}

ResID FirstUnusedID(std::vector<ResourceFile*> const& files, ResType type)
{
    // The counter is an int because a 16-bit one could never exceed SHRT_MAX, and the loop would
    // not end when all IDs are taken. In that case 0 is returned with addResFailed.
    for (int id = kFirstUniqueID; id <= SHRT_MAX; ++id) {
        if (!IDUsed(files, type, SInt16(id))) {
            SetResError(noErr);
            return ResID(id);
        }
    }
    SetResError(addResFailed);
    return 0;
}

} // namespace

ResourceCount Count1Types(void)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    SetResError(noErr);
    return file ? Clamp(long(file->types.size())) : 0;
}

void Get1IndType(ResType* theType, ResourceIndex index)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    // Indexes start at 1, so 0 and negative values are out of range and index - 1 below cannot
    // wrap around.
    bool const inRange = file && index >= 1 && size_t(index) <= file->types.size();
    if (theType)
        *theType = inRange ? file->types[size_t(index - 1)] : 0;
    SetResError(inRange ? OSErr(noErr) : OSErr(resNotFound));
}

ResourceCount Count1Resources(ResType theType)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    SetResError(noErr);
    return file ? Clamp(CountOf(*file, theType)) : 0;
}

Handle Get1IndResource(ResType theType, ResourceIndex index)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    // FindByIndex counts its argument down, so it gets a copy.
    long remaining = index;
    return Found(file && index >= 1 ? FindByIndex(*file, theType, remaining) : nullptr);
}

Handle Get1Resource(ResType theType, ResID theID)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    return Found(file ? FindByID(*file, theType, theID) : nullptr);
}

Handle Get1NamedResource(ResType theType, ConstStr255Param name)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = CurrentFile();
    return Found(file && name ? FindByName(*file, theType, name) : nullptr);
}

// Looks only at the current file, so the ID may exist in an older one; a resource added under it
// would then hide the older one from GetResource. UniqueID avoids that by checking the whole
// search path.
ResID Unique1ID(ResType theType)
{
    EnsureApplicationResourceFile();
    std::vector<ResourceFile*> files;
    if (ResourceFile* file = CurrentFile())
        files.push_back(file);
    return FirstUnusedID(files, theType);
}

ResourceCount CountTypes(void)
{
    EnsureApplicationResourceFile();
    std::vector<ResType> types;
    for (ResourceFile* file : SearchPath()) {
        for (ResType type : file->types) {
            // A type that occurs in several files counts once.
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
    }
    SetResError(noErr);
    return Clamp(long(types.size()));
}

// Builds the same list in the same order as CountTypes, so the indexes from 1 to that count are
// valid. The two have to be changed together.
void GetIndType(ResType* theType, ResourceIndex index)
{
    EnsureApplicationResourceFile();
    std::vector<ResType> types;
    for (ResourceFile* file : SearchPath()) {
        for (ResType type : file->types) {
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
    }
    bool const inRange = index >= 1 && size_t(index) <= types.size();
    if (theType)
        *theType = inRange ? types[size_t(index - 1)] : 0;
    SetResError(inRange ? OSErr(noErr) : OSErr(resNotFound));
}

ResourceCount CountResources(ResType theType)
{
    EnsureApplicationResourceFile();
    long count = 0;
    // Resources with the same type and ID in different files are counted separately, which matches
    // the way GetIndResource steps through them.
    for (ResourceFile* file : SearchPath())
        count += CountOf(*file, theType);
    SetResError(noErr);
    return Clamp(count);
}

Handle GetIndResource(ResType theType, ResourceIndex index)
{
    EnsureApplicationResourceFile();
    long remaining = index;
    Resource* resource = nullptr;
    if (index >= 1) {
        for (ResourceFile* file : SearchPath()) {
            // remaining is carried from file to file, so the index runs on across the search path
            // instead of starting again in each file.
            if ((resource = FindByIndex(*file, theType, remaining)) != nullptr)
                break;
        }
    }
    return Found(resource);
}

// The first match wins, starting from the current file, so a resource there hides one with the
// same type and ID in an older file.
Handle GetResource(ResType theType, ResID theID)
{
    EnsureApplicationResourceFile();
    Resource* resource = nullptr;
    for (ResourceFile* file : SearchPath()) {
        if ((resource = FindByID(*file, theType, theID)) != nullptr)
            break;
    }
    return Found(resource);
}

Handle GetNamedResource(ResType theType, ConstStr255Param name)
{
    EnsureApplicationResourceFile();
    Resource* resource = nullptr;
    // A null name gives an empty list, so nothing is dereferenced and the result is resNotFound.
    for (ResourceFile* file : name ? SearchPath() : std::vector<ResourceFile*>()) {
        if ((resource = FindByName(*file, theType, name)) != nullptr)
            break;
    }
    return Found(resource);
}

ResID UniqueID(ResType theType)
{
    EnsureApplicationResourceFile();
    return FirstUnusedID(SearchPath(), theType);
}

void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return;
    }
    if (theID)
        *theID = resource->id;
    if (theType)
        *theType = resource->type;
    if (name) {
        // Names come from Pascal strings and have at most 255 bytes, so the length fits its byte
        // and the text fits a Str255.
        name[0] = UInt8(resource->name.size());
        std::memcpy(name + 1, resource->name.data(), resource->name.size());
    }
    SetResError(noErr);
}

void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name)
{
    EnsureApplicationResourceFile();
    Resource* resource = Changeable(theResource, resNotFound);
    if (!resource)
        return;
    // This refusal comes before anything is changed, so a protected resource keeps both its ID and
    // its name.
    if (resource->attributes & resProtected) {
        SetResError(resAttrErr);
        return;
    }
    Resource* other = FindByID(*resource->file, resource->type, theID);
    // Keeping the present ID is allowed, which is how a resource is renamed without renumbering
    // it.
    if (other && other != resource) {
        SetResError(resAttrErr);
        return;
    }
    resource->id = theID;
    // A null name leaves the old one in place, while an empty string removes it.
    if (name) {
        resource->hasName = name[0] > 0;
        resource->name.assign(reinterpret_cast<char const*>(name + 1), name[0]);
    }
    // Only the map differs, so resChanged stays as it was and the data is not copied from the
    // handle on that account.
    resource->file->mapChanged = true;
    SetResError(noErr);
}

ResAttributes GetResAttrs(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return 0;
    }
    SetResError(noErr);
    return resource->attributes;
}

void SetResAttrs(Handle theResource, ResAttributes attrs)
{
    EnsureApplicationResourceFile();
    Resource* resource = Changeable(theResource, resNotFound);
    if (!resource)
        return;
    // The whole byte is replaced. New lock or purge bits do not touch a block that is already
    // loaded; Load applies them the next time it fills a handle.
    resource->attributes = UInt8(attrs);
    resource->file->mapChanged = true;
    SetResError(noErr);
}

long GetResourceSizeOnDisk(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return -1;
    }
    SetResError(noErr);
    // This is the size of the copy kept in memory, so it includes data that WriteResource has
    // taken over but that has not reached the fork yet.
    return long(resource->disk.size());
}

long GetMaxResourceSize(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return -1;
    }
    SetResError(noErr);
    // A changed resource may have grown or shrunk in its handle, so the larger size is given: 100
    // bytes in disk and 140 in the handle give 140.
    if (resource->loaded && (resource->attributes & resChanged))
        return std::max<long>(long(resource->disk.size()), long(GetHandleSize(theResource)));
    return long(resource->disk.size());
}

ResFileRefNum HomeResFile(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return kResFileNotOpened;
    }
    SetResError(noErr);
    return resource->file->refNum;
}

void LoadResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    // Load is called directly, so the data is read in even while SetResLoad has turned loading
    // off.
    SetResError(resource ? Load(*resource) : OSErr(resNotFound));
}

void ReleaseResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return;
    }
    // Disposing of the handle would throw away changes that have not been copied to disk yet.
    if (resource->attributes & resChanged) {
        SetResError(resAttrErr);
        return;
    }
    // ForgetHandle sets resource->handle to null, so the handle is saved first. The resource
    // itself stays in its file, and the next lookup makes a new handle from the disk bytes.
    Handle h = resource->handle;
    ForgetHandle(*resource);
    DisposeHandle(h);
    SetResError(noErr);
}

void DetachResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = FromHandle(theResource);
    if (!resource) {
        SetResError(resNotFound);
        return;
    }
    if (resource->attributes & resChanged) {
        SetResError(resAttrErr);
        return;
    }
    // The block and its contents now belong to the program. The resource remains in the file, so
    // getting it again yields a second, separate handle.
    ForgetHandle(*resource);
    SetResError(noErr);
}

void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name)
{
    EnsureApplicationResourceFile();
    ManagerState& state = State();
    ResourceFile* file = CurrentFile();
    if (!file) {
        SetResError(addResFailed);
        return;
    }
    if (!file->writable) {
        SetResError(wrPermErr);
        return;
    }
    // The data must be a live handle that is not a resource already, since a block shared by two
    // resources would be disposed of twice. The ID has to be free only in the current file; an
    // older file may use it too.
    if (!platform::memory::IsLiveHandle(theData) || FromHandle(theData) || (HGetState(theData) & kHandleIsResourceMask) ||
        FindByID(*file, theType, theID)) {
        SetResError(addResFailed);
        return;
    }
    auto resource = std::make_unique<Resource>();
    resource->file = file;
    resource->type = theType;
    resource->id = theID;
    resource->hasName = name && name[0] > 0;
    if (resource->hasName)
        resource->name.assign(reinterpret_cast<char const*>(name + 1), name[0]);
    // The data exists only in the handle so far and disk is empty; resChanged is what makes the
    // next write copy it over.
    resource->attributes = resChanged;
    resource->handle = theData;
    resource->loaded = true;
    platform::memory::SetHandleResourceFlag(theData, true);
    // The raw pointer stays valid when the owner is moved into the list below, since the Resource
    // itself does not move.
    state.handles[theData] = resource.get();
    // Without an entry in types the resource would be left out of the fork, because
    // WriteResourceFile goes through the file by type.
    if (std::find(file->types.begin(), file->types.end(), theType) == file->types.end())
        file->types.push_back(theType);
    file->resources.push_back(std::move(resource));
    file->mapChanged = true;
    SetResError(noErr);
}

// Only sets the marks. The data is copied when the file is written, so later edits through the
// handle are still included.
void ChangedResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = Changeable(theResource, resNotFound);
    if (!resource)
        return;
    if (resource->attributes & resProtected) {
        SetResError(resAttrErr);
        return;
    }
    resource->attributes = UInt8(resource->attributes | resChanged);
    resource->file->mapChanged = true;
    SetResError(noErr);
}

void WriteResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = Changeable(theResource, resNotFound);
    if (!resource)
        return;
    // Takes the handle's data over into disk; the fork is not touched until the file is updated or
    // closed. An unchanged resource is a success with nothing done.
    if ((resource->attributes & resChanged) && resource->loaded) {
        Size const size = GetHandleSize(theResource);
        resource->disk.assign(*theResource, *theResource + size);
        resource->attributes = UInt8(resource->attributes & ~resChanged);
        resource->file->mapChanged = true;
    }
    SetResError(noErr);
}

void RemoveResource(Handle theResource)
{
    EnsureApplicationResourceFile();
    Resource* resource = Changeable(theResource, rmvResFailed);
    if (!resource)
        return;
    if (resource->attributes & resProtected) {
        SetResError(rmvResFailed);
        return;
    }
    ResourceFile& file = *resource->file;
    // Copied because erasing the resource below destroys it, and the type is needed afterwards.
    ResType const type = resource->type;
    // The handle is not disposed of: it stays with the program as an ordinary block. Its table
    // entry has to go before the Resource it points to is destroyed.
    ForgetHandle(*resource);
    file.resources.erase(std::find_if(file.resources.begin(), file.resources.end(),
                                      [resource](auto const& r) { return r.get() == resource; }));
    // When the last resource of a type goes, so does the type, which keeps Count1Types and
    // Get1IndType from reporting a type without resources.
    if (CountOf(file, type) == 0)
        file.types.erase(std::find(file.types.begin(), file.types.end(), type));
    file.mapChanged = true;
    SetResError(noErr);
}
