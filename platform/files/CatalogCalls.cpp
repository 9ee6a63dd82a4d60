// The File Manager's catalog calls: references, specifications, lookups, creating, renaming
// and deleting items, Finder information.
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"
#include "files/CatalogCaches.h"
#include "files/CatalogListings.h"
#include "files/CatalogLookup.h"
#include "files/CatalogNames.h"
#include "files/CatalogNodes.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/FinderInfo.h"
#include "files/FileNames.h"
#include "host/ByteOrder.h"
#include "host/MacDates.h"
#include "host/Paths.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::files;

namespace {

// An HFSUniStr255 holds 255 units.
constexpr size_t kMaxUnicodeName = 255;

// The flags are a big-endian 16-bit value in bytes 8 and 9 of the on-disk record, for a file and a
// folder alike: bytes 0x40, 0x00 read as 0x4000.
UInt16 FinderFlags(UInt8 const raw[32]) { return platform::host::GetBig16(raw + 8); }

// length counts 16-bit units, not characters, so a character outside the basic plane takes two.
// Callers rule out a null name with a non-zero length first.
std::u16string UnicodeName(UniCharCount length, UniChar const* name)
{
    return std::u16string(reinterpret_cast<char16_t const*>(name), length);
}

// The on-disk name for a new item, or an error for a name no item can have.
[[nodiscard]] OSErr NewItemName(UniCharCount length, UniChar const* name, std::string& bytes)
{
    // An empty name is a bad name whatever the pointer is; a null pointer that claims a length is
    // a bad parameter.
    if (name == nullptr || length == 0)
        return length == 0 ? bdNamErr : paramErr;
    if (length > kMaxUnicodeName)
        return bdNamErr;
    // BytesFromName can give several spellings of one name, or none. A new item takes the first,
    // and only that one is tested for validity.
    auto spellings = BytesFromName(UnicodeName(length, name));
    if (spellings.empty() || !IsValidItemName(spellings.front()))
        return bdNamErr;
    bytes = spellings.front();
    return noErr;
}

// Writes the Finder information of an item into its sidecar, keeping the sidecar's other
// entries; a sidecar that cannot be read whole is left as it is and its error returned. For a
// new item (`fresh`), a sidecar already there was left by an earlier item and is replaced.
// Flags that this layer derives (alias) are not stored.
[[nodiscard]] OSErr StoreFinderInfo(std::string const& itemPath, UInt8 const raw[32], bool fresh)
{
    AppleDouble sidecar;
    std::string path = SidecarPath(itemPath);
    // A missing sidecar is no error here: the item has none yet, and the record starts from its
    // defaults. A fresh item takes the same road without reading, which is how an older sidecar's
    // entries are dropped.
    if (OSErr err = fresh ? OSErr(fnfErr) : ReadSidecar(path, sidecar); err != noErr && err != fnfErr)
        return err;
    std::memcpy(sidecar.finderInfo, raw, 32);
    UInt16 flags = FinderFlags(raw) & UInt16(~kIsAlias);
    // Written back high byte first, the order FinderFlags reads: 0x4000 becomes 0x40, 0x00.
    sidecar.finderInfo[8] = UInt8(flags >> 8);
    sidecar.finderInfo[9] = UInt8(flags);
    sidecar.hasFinderInfo = true;
    return WriteSidecar(path, sidecar);
}

// Fills info from the stat result the caller has just taken. The bitmap gates only the groups that
// cost more work (parent, Finder information with fork sizes, item count); the cheap fields are
// filled whether asked for or not, and a gated group that was not asked for stays zero.
void FillCatalogInfo(Node& node, struct stat const& st, FSCatalogInfoBitmap which, FSCatalogInfo* info)
{
    bool isFolder = S_ISDIR(st.st_mode);
    std::memset(info, 0, sizeof *info);
    info->nodeFlags = isFolder ? kFSNodeIsDirectoryMask : 0;
    info->volume = node.vRefNum;
    info->nodeID = node.id;
    if (which & kFSCatInfoParentDirID) {
        // An item whose folder cannot be reached any more answers 0.
        UInt32 parentID = 0;
        if (ParentIDOf(node, parentID) != noErr)
            parentID = 0;
        info->parentDirID = parentID;
    }
    info->userPrivileges = 0;
    // The creation date is answered with the modification time, the same value as contentModDate.
    info->createDate = platform::host::UTCDateFromTimespec(st.st_mtim);
    info->contentModDate = platform::host::UTCDateFromTimespec(st.st_mtim);
    info->attributeModDate = platform::host::UTCDateFromTimespec(st.st_ctim);
    info->accessDate = platform::host::UTCDateFromTimespec(st.st_atim);
    info->permissions[0] = st.st_uid;
    info->permissions[1] = st.st_gid;
    // Keeps the permission bits and drops the file type: mode 0100644 gives 0644.
    info->permissions[2] = st.st_mode & 07777;
    if (!isFolder) {
        info->dataLogicalSize = UInt64(st.st_size);
        // st_blocks counts units of 512 bytes, so 8 blocks give 4096. Folders keep zero in both
        // data sizes.
        info->dataPhysicalSize = UInt64(st.st_blocks) * 512;
    }
    // The resource fork size comes out of the same call as the Finder information, so asking for
    // either group fills both.
    if (which & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoRsrcSizes)) {
        UInt8 raw[32];
        UInt64 rsrcSize = 0;
        NodeFinderInfo(node, st, raw, &rsrcSize);
        FinderInfoToHost(raw, isFolder, info->finderInfo, info->extFinderInfo);
        if (!isFolder) {
            info->rsrcLogicalSize = rsrcSize;
            info->rsrcPhysicalSize = rsrcSize;
        }
    }
    // The count is that of the listing, so sidecars are not in it. A folder whose listing cannot
    // be read answers 0, without failing the whole call.
    if (isFolder && (which & kFSCatInfoValence)) {
        std::shared_ptr<Listing> listing;
        if (ListingOf(node, st, listing) == noErr)
            info->valence = UInt32(listing->entries.size());
    }
}

// Makes an empty file or folder, then its sidecar, then its node, in that order: the node is
// registered only once nothing on disk is left to undo. newRef, newSpec and newDirID may each be
// null.
[[nodiscard]] OSErr CreateItem(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name, bool folder,
                 FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo, FSRef* newRef, FSSpec* newSpec,
                 UInt32* newDirID)
{
    Node* parent;
    struct stat parentSt;
    OSErr err = NodeFromRef(parentRef, parent, parentSt);
    if (err != noErr)
        return err;
    if (!S_ISDIR(parentSt.st_mode))
        return dirNFErr;
    std::string bytes;
    if ((err = NewItemName(nameLength, name, bytes)) != noErr)
        return err;
    // The lookup matches spelling variants of the name, which the exact-byte test of mkdir or
    // O_EXCL below would let through as a second item. Its other errors are not returned here; the
    // creation itself then decides.
    Node* existing;
    if (LookupChild(*parent, parentSt, UnicodeName(nameLength, name), existing) == noErr)
        return dupFNErr;
    std::string path = ChildPath(*parent, bytes);
    if (folder) {
        if (mkdir(path.c_str(), 0777) != 0)
            return OSErrFromErrno(errno);
    } else {
        // O_EXCL makes the call fail if an item with this name has appeared since the lookup, so
        // an existing file is never opened in its place. mkdir gives the same guarantee for
        // folders.
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
            return OSErrFromErrno(errno);
        close(fd);
    }
    InvalidateListing(parent->path);
    // A sidecar left behind by an earlier item of this name does not describe the new one.
    UInt8 raw[32] = {};
    // Becomes true only when some byte of the converted record is non-zero; Finder information
    // that is all zero gets no sidecar, as if none had been given.
    bool hasInfo = false;
    if (catalogInfo != nullptr && (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo))) {
        UInt8 info[16] = {}, ext[16] = {};
        // The two halves are asked for separately; the half that is not asked for stays zero,
        // since a new item has nothing to keep.
        if (whichInfo & kFSCatInfoFinderInfo)
            std::memcpy(info, catalogInfo->finderInfo, 16);
        if (whichInfo & kFSCatInfoFinderXInfo)
            std::memcpy(ext, catalogInfo->extFinderInfo, 16);
        FinderInfoFromHost(info, ext, folder, raw);
        for (UInt8 b : raw)
            hasInfo = hasInfo || b != 0;
    }
    OSErr const stored = hasInfo ? StoreFinderInfo(path, raw, true) : OSErr(noErr);
    if (!hasInfo)
        unlink(SidecarPath(path).c_str());
    // An item whose Finder information could not be stored is taken away again, so the caller sees
    // either a complete item or none. No node exists yet that would have to be forgotten.
    if (stored != noErr) {
        folder ? rmdir(path.c_str()) : unlink(path.c_str());
        return stored;
    }
    // The node needs the device and inode of the new item, and these are known only after it
    // exists.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return OSErrFromErrno(errno);
    Node* node = RegisterNode(path, st, parent);
    if (newRef)
        RefFromNode(*node, newRef);
    // The item exists; an FSSpec that cannot be made is still reported, never left unfilled.
    if (newSpec && (err = SpecFromNode(*node, newSpec)) != noErr)
        return err;
    if (newDirID)
        *newDirID = node->id;
    return noErr;
}

// Fills a classic catalog parameter block for an item (its volume and ID; for a folder, the
// count of items its kept listing holds).
void FillParamBlock(CInfoPBRec* pb, SInt16 vRefNum, UInt32 id, size_t valence, UInt32 parentID, bool isFolder,
                    UInt8 const raw[32], struct stat const* st, UInt64 rsrcSize)
{
    // Both names refer to the same parameter block. The fields up to ioACUser are set through the
    // file view for folders too; only what follows differs between the two.
    HFileInfo& f = pb->hFileInfo;
    DirInfo& d = pb->dirInfo;
    f.ioVRefNum = vRefNum;
    f.ioFRefNum = 0;
    f.ioFlAttrib = isFolder ? kioFlAttribDirMask : 0;
    f.ioACUser = 0;
    UInt8 info[16], ext[16];
    FinderInfoToHost(raw, isFolder, info, ext);
    if (isFolder) {
        std::memcpy(&d.ioDrUsrWds, info, 16);
        d.ioDrDirID = SInt32(id);
        // The field has 16 bits, so the count is capped: 70000 items answer 65535 and do not wrap
        // to 4464.
        d.ioDrNmFls = UInt16(std::min<size_t>(valence, 0xFFFF));
        std::memset(d.filler3, 0, sizeof d.filler3);
        // st is null for an answer by position, which does not look at the item; dates and data
        // sizes are then 0.
        d.ioDrCrDat = st ? platform::host::ClassicDateFromTimespec(st->st_mtim) : 0;
        d.ioDrMdDat = st ? platform::host::ClassicDateFromTimespec(st->st_mtim) : 0;
        d.ioDrBkDat = 0;
        std::memcpy(&d.ioDrFndrInfo, ext, 16);
        d.ioDrParID = SInt32(parentID);
    } else {
        std::memcpy(&f.ioFlFndrInfo, info, 16);
        // ioDirID is both input and output: the folder ID the caller passed in is replaced by the
        // item's own. A caller that walks a folder has to set it again before each step.
        f.ioDirID = SInt32(id);
        f.ioFlStBlk = 0;
        SInt64 size = st ? SInt64(st->st_size) : 0;
        // Sizes are capped at the largest signed 32-bit value: a file of 3000000000 bytes answers
        // 2147483647, where a plain cast would turn negative.
        f.ioFlLgLen = SInt32(std::min<SInt64>(size, INT32_MAX));
        f.ioFlPyLen = SInt32(std::min<SInt64>(st ? SInt64(st->st_blocks) * 512 : 0, INT32_MAX));
        f.ioFlRStBlk = 0;
        f.ioFlRLgLen = SInt32(std::min<UInt64>(rsrcSize, INT32_MAX));
        f.ioFlRPyLen = f.ioFlRLgLen;
        f.ioFlCrDat = st ? platform::host::ClassicDateFromTimespec(st->st_mtim) : 0;
        f.ioFlMdDat = st ? platform::host::ClassicDateFromTimespec(st->st_mtim) : 0;
        f.ioFlBkDat = 0;
        std::memcpy(&f.ioFlXFndrInfo, ext, 16);
        f.ioFlParID = SInt32(parentID);
        f.ioFlClpSiz = 0;
    }
}

// The count of items in the node's kept listing (0 without one).
size_t KeptValence(Node const& node)
{
    // CachedListing does not check the disk, so this costs no read, but the count may be older
    // than the folder's present state.
    Listing const* listing = CachedListing(node);
    return listing ? listing->entries.size() : 0;
}

// The form for an item that has a node. Only folders get a count; for a file it is 0 and not used.
void FillParamBlock(CInfoPBRec* pb, Node& node, UInt32 parentID, bool isFolder, UInt8 const raw[32],
                    struct stat const* st, UInt64 rsrcSize)
{
    FillParamBlock(pb, node.vRefNum, node.id, isFolder ? KeptValence(node) : 0, parentID, isFolder, raw, st, rsrcSize);
}

// Writes a Pascal string, its length byte first: "abc" becomes 3, 'a', 'b', 'c'. A null out means
// the caller does not want the name. At most 255 bytes follow the length, so the buffer must have
// room for the name and one byte more.
void WriteStr(StringPtr out, std::string_view name)
{
    if (out == nullptr)
        return;
    size_t length = std::min<size_t>(name.size(), 255);
    out[0] = UInt8(length);
    std::memcpy(out + 1, name.data(), length);
}

// Answers item number ioFDirIndex, counted from 1, of the folder ioDirID. The state of one walk is
// kept for the whole process, so asking for 1, 2, 3 in turn finds the folder once; a jump, a step
// back or a walk through another folder in between goes through ListingOfDirID again.
[[nodiscard]] OSErr GetCatInfoByPosition(CInfoPBRec* pb)
{
    HFileInfo& f = pb->hFileInfo;
    EnumerationState& e = Enumeration();
    Node* dir;
    SInt16 index = f.ioFDirIndex;
    // A walk goes on over the listing its last step answered from while that is still the one
    // the folder keeps. Once the folder was read again in between (it changed, or it was read in
    // the tick it changed in), the walk goes on over the new reading: an ID given from the old one
    // would be known to no later lookup by name.
    bool continuing = e.dir != nullptr && e.listing && e.index + 1 == index && e.dir->id == UInt32(f.ioDirID) &&
                      (f.ioDirID != SInt32(fsRtDirID) || e.dir->vRefNum == f.ioVRefNum) &&
                      (!CatalogCachesOn() || CachedListing(*e.dir) == e.listing.get());
    // With the last answer at index 4, a request for 5 in the same folder goes on without
    // validating the folder again. The root's ID 2 is shared by all volumes, which is why the
    // volume is compared for it as well.
    if (continuing) {
        dir = e.dir;
    } else {
        std::shared_ptr<Listing> listing;
        if (OSErr err = ListingOfDirID(f.ioVRefNum, f.ioDirID, dir, listing); err != noErr)
            return err;
        // The state shares ownership of the listing, so its entries stay valid for the coming
        // steps even if the folder drops its own copy.
        e.listing = std::move(listing);
    }
    Listing const& listing = *e.listing;
    // The items of such a folder cannot be looked at, so it is an error and not an empty folder.
    // Resetting the state may free the listing, so the reference above must not be used after it.
    if (!listing.searchable) {
        e = EnumerationState();
        return afpAccessDenied;
    }
    // The normal end of a walk: with 3 entries, index 4 answers fnfErr. The state lets go of the
    // listing, and the next walk starts afresh.
    if (size_t(index) > listing.entries.size()) {
        e = EnumerationState();
        return fnfErr;
    }
    e.dir = dir;
    e.index = index;
    assert(index >= 1 && size_t(index) <= listing.entries.size());
    // Positions count from 1 and entries from 0, so index 1 is entries[0].
    ListingEntry const& entry = listing.entries[size_t(index) - 1];
    UInt8 raw[32];
    UInt64 rsrcSize = 0;
    // The folder's descriptor is asked for only when there is a sidecar to read; otherwise -1 is
    // passed.
    EntryFinderInfo(dir->path, entry, raw, &rsrcSize, entry.hasSidecar ? HeldFolderFD(*dir) : -1);
    // Answered from the listing alone, without a look at the item (sizes and dates come from a
    // lookup by name), and without a node for an item that has none yet.
    UInt32 const id = IDForEntry(*dir, listing, entry);
    bool const isFolder = entry.type == DT_DIR;
    // An item that already has a node answers from it, which lets a folder report the count of its
    // kept listing. Without a node no listing can be kept, so the count below is 0.
    if (Node* node = detail::MadeNodeWithID(id)) {
        FillParamBlock(pb, *node, dir->id, isFolder, raw, nullptr, rsrcSize);
        WriteStr(f.ioNamePtr, NodeShortNameView(*node));
        return noErr;
    }
    FillParamBlock(pb, VolumeOfListing(*dir, listing), id, 0, dir->id, isFolder, raw, nullptr, rsrcSize);
    if (f.ioNamePtr != nullptr) {
        if (entry.ownStr63)
            WriteStr(f.ioNamePtr, entry.name);
        else {
            // 63 bytes are the most a Str63 name holds, so 64 are enough. The ID goes in because a
            // shortened name carries it, which is also why the ID is settled before the name.
            char shortName[64];
            WriteStr(f.ioNamePtr, std::string_view(shortName, ShortNameOfBytes(entry.name, id, shortName)));
        }
    }
    return noErr;
}

// The root folder of a volume, looked up in its parent (directory 1), which holds the root
// alone, under the root's own name; an empty name stands for the root too.
[[nodiscard]] OSErr VolumeRootByName(SInt16 vRefNum, unsigned char const* name, size_t length, Node*& root, struct stat& st)
{
    // A volume that has no root to offer means, for a lookup in directory 1, that the item is
    // missing, hence dirNFErr becomes fnfErr; other errors pass through.
    OSErr err = NodeFromDirID(vRefNum, fsRtDirID, root, st);
    if (err != noErr)
        return err == dirNFErr ? OSErr(fnfErr) : err;
    std::string_view given(reinterpret_cast<char const*>(name), length);
    // The comparison is byte for byte with the root's Str63 name; spelling variants are not tried
    // here.
    return length == 0 || given == NodeShortName(*root) ? OSErr(noErr) : OSErr(fnfErr);
}

// Answers for one item, looked at on the disk. With index 0 and a name it is that child of
// ioDirID; with a negative index, or with no name, it is the folder ioDirID itself.
[[nodiscard]] OSErr GetCatInfoByName(CInfoPBRec* pb)
{
    HFileInfo& f = pb->hFileInfo;
    bool byName = f.ioFDirIndex == 0 && f.ioNamePtr != nullptr && f.ioNamePtr[0] != 0;
    Node* node;
    struct stat st;
    OSErr err;
    // Directory 1 is the parent of the volume roots and no folder on disk, so it cannot be asked
    // about itself; it serves only to find a root by name.
    if (f.ioDirID == SInt32(fsRtParID)) {
        if (!byName)
            return fnfErr;
        if ((err = VolumeRootByName(f.ioVRefNum, f.ioNamePtr + 1, f.ioNamePtr[0], node, st)) != noErr)
            return err;
        UInt8 raw[32];
        UInt64 rsrcSize = 0;
        NodeFinderInfo(*node, st, raw, &rsrcSize);
        FillParamBlock(pb, *node, fsRtParID, S_ISDIR(st.st_mode), raw, &st, rsrcSize);
        return noErr;
    }
    Node* dir;
    struct stat dirSt;
    err = NodeFromDirID(f.ioVRefNum, f.ioDirID, dir, dirSt);
    if (err != noErr)
        return err;
    node = dir;
    st = dirSt;
    if (byName) {
        if ((err = LookupChildMacRoman(*dir, dirSt, f.ioNamePtr + 1, f.ioNamePtr[0], node)) != noErr)
            return err;
        // The lookup may answer from a listing, without a look at the child. Validating it fills
        // st with the child's own dates and sizes; until here st still holds the folder's.
        if ((err = ValidateNode(*node, st)) != noErr)
            return err;
    }
    UInt32 parentID = 0;
    if ((err = ParentIDOf(*node, parentID)) != noErr)
        return err;
    UInt8 raw[32];
    UInt64 rsrcSize = 0;
    NodeFinderInfo(*node, st, raw, &rsrcSize);
    FillParamBlock(pb, *node, parentID, S_ISDIR(st.st_mode), raw, &st, rsrcSize);
    // Only a negative index returns the name. With index 0 the name is input, and the caller's
    // string is left as it was.
    if (!byName && f.ioFDirIndex < 0)
        WriteStr(f.ioNamePtr, NodeShortNameView(*node));
    return noErr;
}

} // namespace

// Each output may be null, and they are filled in the order catalogInfo, outName, fsSpec,
// parentRef. An error in a later one returns at once, with the earlier ones already written.
OSErr FSGetCatalogInfo(FSRef const* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef)
{
    Node* node;
    struct stat st;
    // Names, the FSSpec and the parent need no fresh look at the item itself.
    OSErr err = catalogInfo ? NodeFromRef(ref, node, st) : NodeFromRefForName(ref, node);
    if (err != noErr)
        return err;
    if (catalogInfo)
        FillCatalogInfo(*node, st, whichInfo, catalogInfo);
    if (outName) {
        if (node->nameIsASCII) {
            std::string_view bytes = NodeNameView(*node);
            // An ASCII name is its own catalog name, read in place.
            outName->length = UInt16(std::min(bytes.size(), kMaxUnicodeName));
            for (size_t i = 0; i < outName->length; ++i)
                outName->unicode[i] = UniChar(UInt8(bytes[i]));
        } else {
            std::u16string const& name = NodeName(*node);
            outName->length = UInt16(std::min(name.size(), kMaxUnicodeName));
            std::memcpy(outName->unicode, name.data(), outName->length * sizeof(UniChar));
        }
    }
    if (fsSpec && (err = SpecFromNode(*node, fsSpec)) != noErr)
        return err;
    // A volume root has no parent folder to refer to. It answers a zeroed FSRef and noErr, and
    // NodeFromRef rejects such an FSRef if it is used.
    if (parentRef) {
        Node* parent;
        if (IsVolumeRoot(*node))
            std::memset(parentRef, 0, sizeof *parentRef);
        else if ((err = ParentNodeOf(*node, parent)) != noErr)
            return err;
        else
            RefFromNode(*parent, parentRef);
    }
    return noErr;
}

// Applies the groups in the order Finder information, permissions, dates. A failure returns at
// once and does not undo the groups before it. Fields of catalogInfo other than these are ignored.
OSErr FSSetCatalogInfo(FSRef const* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo)
{
    if (catalogInfo == nullptr)
        return paramErr;
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(ref, node, st);
    if (err != noErr)
        return err;
    bool isFolder = S_ISDIR(st.st_mode);
    if (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo)) {
        UInt8 current[32];
        // Starts from what is stored now, so that setting only finderInfo or only extFinderInfo
        // keeps the other half.
        NodeFinderInfo(*node, st, current, nullptr);
        UInt8 info[16], ext[16];
        FinderInfoToHost(current, isFolder, info, ext);
        if (whichInfo & kFSCatInfoFinderInfo)
            std::memcpy(info, catalogInfo->finderInfo, 16);
        if (whichInfo & kFSCatInfoFinderXInfo)
            std::memcpy(ext, catalogInfo->extFinderInfo, 16);
        UInt8 raw[32];
        FinderInfoFromHost(info, ext, isFolder, raw);
        if (OSErr stored = StoreFinderInfo(node->path.str(), raw, false); stored != noErr)
            return stored;
        // The folder's listing records which items have a sidecar, and this call may just have
        // made the first one for the item.
        InvalidateListing(platform::host::ParentPath(node->path));
    }
    if (whichInfo & kFSCatInfoPermissions) {
        // Only the low 12 mode bits are taken from the caller. A failure is passed over for a
        // symbolic link and reported for everything else.
        if (fchmodat(AT_FDCWD, node->path.c_str(), catalogInfo->permissions[2] & 07777, 0) != 0 && !S_ISLNK(st.st_mode))
            return OSErrFromErrno(errno);
    }
    if (whichInfo & (kFSCatInfoContentMod | kFSCatInfoAccessDate)) {
        // UTIME_OMIT leaves a time as it is, so setting only one of the two dates does not disturb
        // the other.
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (whichInfo & kFSCatInfoAccessDate)
            times[0] = platform::host::TimespecFromUTCDate(catalogInfo->accessDate);
        if (whichInfo & kFSCatInfoContentMod)
            times[1] = platform::host::TimespecFromUTCDate(catalogInfo->contentModDate);
        // The dates go to the item itself: for a symbolic link that is the link, not its target.
        if (utimensat(AT_FDCWD, node->path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return OSErrFromErrno(errno);
    }
    return noErr;
}

OSErr FSMakeFSRefUnicode(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name, TextEncoding,
                         FSRef* newRef)
{
    // A null name is accepted with length 0, which asks for the parent itself.
    if ((name == nullptr && nameLength > 0) || newRef == nullptr)
        return paramErr;
    if (nameLength > kMaxUnicodeName)
        return bdNamErr;
    Node* parent;
    struct stat parentSt;
    OSErr err = NodeFromRef(parentRef, parent, parentSt);
    if (err != noErr)
        return err;
    if (nameLength == 0) {
        RefFromNode(*parent, newRef);
        return noErr;
    }
    Node* child;
    if ((err = LookupChild(*parent, parentSt, UnicodeName(nameLength, name), child)) != noErr)
        return err;
    RefFromNode(*child, newRef);
    return noErr;
}

// Both items are validated first, so a missing one gives its error and not a verdict. Comparing
// the pointers is enough because an item is represented by one node, whichever FSRef leads to it.
OSErr FSCompareFSRefs(FSRef const* ref1, FSRef const* ref2)
{
    Node* a;
    Node* b;
    struct stat st;
    OSErr err = NodeFromRef(ref1, a, st);
    if (err == noErr)
        err = NodeFromRef(ref2, b, st);
    if (err != noErr)
        return err;
    return a == b ? OSErr(noErr) : OSErr(errFSRefsDifferent);
}

OSErr FSCreateFileUnicode(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name,
                          FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec)
{
    return CreateItem(parentRef, nameLength, name, false, whichInfo, catalogInfo, newRef, newSpec, nullptr);
}

OSErr FSCreateDirectoryUnicode(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name,
                               FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo, FSRef* newRef,
                               FSSpec* newSpec, UInt32* newDirID)
{
    return CreateItem(parentRef, nameLength, name, true, whichInfo, catalogInfo, newRef, newSpec, newDirID);
}

// Removes the item, then its sidecar, then the catalog's knowledge of it. The node goes last
// because its path is needed for the steps before.
OSErr FSDeleteObject(FSRef const* ref)
{
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(ref, node, st);
    if (err != noErr)
        return err;
    if (IsVolumeRoot(*node))
        return fBsyErr;
    // rmdir refuses a folder that still has something in it, so a folder's contents are not
    // deleted along with it. The sidecar is touched only after this succeeded; a refused deletion
    // keeps its Finder information.
    if ((S_ISDIR(st.st_mode) ? rmdir(node->path.c_str()) : unlink(node->path.c_str())) != 0)
        return OSErrFromErrno(errno);
    unlink(SidecarPath(node->path.str()).c_str());
    InvalidateListing(platform::host::ParentPath(node->path));
    ForgetNode(*node);
    return noErr;
}

// Renames within the same folder only. The node is moved to the new path and not replaced, so
// newRef is made from the node that ref led to.
OSErr FSRenameUnicode(FSRef const* ref, UniCharCount nameLength, UniChar const* name, TextEncoding,
                      FSRef* newRef)
{
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(ref, node, st);
    if (err != noErr)
        return err;
    if (IsVolumeRoot(*node))
        return bdNamErr;
    std::string bytes;
    if ((err = NewItemName(nameLength, name, bytes)) != noErr)
        return err;
    std::string dirPath = platform::host::ParentPath(node->path);
    // The root folder already ends in a slash; without this case an item there would get the path
    // "//name".
    std::string newPath = dirPath == "/" ? "/" + bytes : dirPath + "/" + bytes;
    // Renaming to the present name changes nothing on disk and succeeds. Without this test the
    // item would be found below as its own duplicate.
    if (newPath != node->path) {
        struct stat existing;
        if (lstat(newPath.c_str(), &existing) == 0)
            return dupFNErr;
        // RENAME_NOREPLACE refuses a target that appeared after the lstat above. Plain rename is
        // tried only on EINVAL, which is the answer of a file system without that flag.
        if (renameat2(AT_FDCWD, node->path.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || rename(node->path.c_str(), newPath.c_str()) != 0))
            return OSErrFromErrno(errno);
        // Both sidecar paths are worked out before MoveNode, which changes the path the old one is
        // made from.
        std::string oldSidecar = SidecarPath(node->path.str());
        std::string newSidecar = SidecarPath(newPath);
        // The rename fails, for one, when the item has no sidecar. One left at the new name by an
        // earlier item must then go, or it would describe this one.
        if (rename(oldSidecar.c_str(), newSidecar.c_str()) != 0)
            unlink(newSidecar.c_str());
        InvalidateListing(dirPath);
        MoveNode(*node, newPath, node->parentID);
    }
    if (newRef)
        RefFromNode(*node, newRef);
    return noErr;
}

// path is a string ending in a zero byte. isDirectory may be null.
OSStatus FSPathMakeRef(UInt8 const* path, FSRef* ref, Boolean* isDirectory)
{
    if (path == nullptr || ref == nullptr)
        return paramErr;
    Node* node;
    struct stat st;
    OSErr err = NodeFromPath(reinterpret_cast<char const*>(path), node, st);
    if (err != noErr)
        return err;
    RefFromNode(*node, ref);
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
}

OSStatus FSRefMakePath(FSRef const* ref, UInt8* path, UInt32 maxPathSize)
{
    if (path == nullptr || maxPathSize == 0)
        return paramErr;
    // Starts as null so that the test below can tell whether NodeFromRef found the node before it
    // failed.
    Node* node = nullptr;
    struct stat st;
    OSErr err = NodeFromRef(ref, node, st);
    // An item that does not answer is still where it was last seen: its path is that place (a
    // plain entry for a folder that did not answer still opens it).
    if (err != noErr && !(err == volOffLinErr && node != nullptr))
        return err;
    // The ending zero byte counts too: a path of 10 bytes needs maxPathSize 11. A path that does
    // not fit is not cut; nothing is written.
    if (node->path.size() + 1 > maxPathSize)
        return pathTooLongErr;
    std::memcpy(path, node->path.c_str(), node->path.size() + 1);
    return noErr;
}

// Tries the cheapest road first: a volume root by name, then a folder listing checked in this
// tick, and only then the folder validated on disk. The last two give a volume and an ID, from
// which the FSRef is made without asking for a node.
OSErr FSpMakeFSRef(FSSpec const* source, FSRef* newRef)
{
    if (source == nullptr || newRef == nullptr)
        return paramErr;
    Node* node;
    struct stat st;
    // The length byte could claim up to 255, but name has room for 63 bytes after it.
    size_t length = std::min<size_t>(source->name[0], 63);
    if (source->parID == SInt32(fsRtParID)) {
        OSErr err = VolumeRootByName(source->vRefNum, source->name + 1, length, node, st);
        if (err != noErr)
            return err;
        RefFromNode(*node, newRef);
        return noErr;
    }
    if (RecentChild child; length != 0 && LookupRecentChildMacRoman(source->parID, source->name + 1, length, child)) {
        RefFromID(child.vRefNum, child.id, newRef);
        return noErr;
    }
    Node* dir;
    OSErr err = NodeFromDirID(source->vRefNum, source->parID, dir, st);
    if (err != noErr)
        return err;
    // An empty name stands for the folder parID itself.
    if (length == 0) {
        RefFromNode(*dir, newRef);
        return noErr;
    }
    RecentChild child;
    if ((err = LookupChildIDMacRoman(*dir, st, source->name + 1, length, child)) != noErr)
        return err;
    RefFromID(child.vRefNum, child.id, newRef);
    return noErr;
}

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec)
{
    if (spec == nullptr)
        return paramErr;
    Node* dir;
    struct stat st;
    if (dirID == SInt32(fsRtParID) && fileName != nullptr && fileName[0] != 0) {
        Node* root;
        OSErr err = VolumeRootByName(vRefNum, fileName + 1, fileName[0], root, st);
        // A name that is not the root's goes on to the general road below, which decides the
        // error; other results are final here.
        if (err != fnfErr)
            return err == noErr ? SpecFromNode(*root, spec) : err;
    }
    // Stays null unless NodeFromDirID finds the folder, which the offline case below depends on.
    dir = nullptr;
    OSErr err = NodeFromDirID(vRefNum, dirID, dir, st);
    bool const itself = fileName == nullptr || fileName[0] == 0;
    // A folder that does not answer is still where it was last seen: its FSSpec is that
    // of its place.
    if (err == volOffLinErr && dir != nullptr && itself)
        return SpecFromNode(*dir, spec);
    if (err != noErr)
        return err;
    if (itself)
        return SpecFromNode(*dir, spec);
    Node* child;
    err = LookupChildMacRoman(*dir, st, fileName + 1, fileName[0], child);
    if (err == noErr)
        return SpecFromNode(*child, spec);
    if (err != fnfErr)
        return err;
    // A missing item still gets its specification, as for an item about to be created.
    std::memset(spec, 0, sizeof *spec);
    // The folder's resolved volume and ID are used, not the arguments: dirID 0 with vRefNum 0
    // means the current folder, and the specification has to name it for good. The name is kept as
    // given, cut to 63 bytes, and fnfErr tells the caller that the item does not exist yet.
    spec->vRefNum = dir->vRefNum;
    spec->parID = SInt32(dir->id);
    size_t length = std::min<size_t>(fileName[0], 63);
    spec->name[0] = UInt8(length);
    std::memcpy(spec->name + 1, fileName + 1, length);
    return fnfErr;
}

// A positive index walks the folder by position; zero and negative ones go to the lookup by name.
// The result is returned and also stored in ioResult, except for a null block, which has no place
// for it.
OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock)
{
    if (paramBlock == nullptr)
        return paramErr;
    OSErr err = paramBlock->hFileInfo.ioFDirIndex > 0 ? GetCatInfoByPosition(paramBlock)
                                                      : GetCatInfoByName(paramBlock);
    paramBlock->hFileInfo.ioResult = err;
    return err;
}
