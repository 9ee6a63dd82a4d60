// Aliases. A symbolic link is an alias file: resolving it follows one level (more only when
// alias chains are asked for, up to kMaxChain), never asks the user and fails with -43 when the
// target is missing.
//
// An alias record ("alis") made by FSNewAlias is a Memory Manager handle in this format, all
// values big-endian:
//
//   0   OSType  user type (0)
//   4   UInt16  record size in bytes (36 + path length)
//   6   4 bytes "DTal"
//   10  UInt16  format version (1)
//   12  UInt16  flags: 1 = the target is a folder
//   14  UInt64  target's device (st_dev)
//   22  UInt64  target's inode (st_ino)
//   30  UInt32  target's node ID in the catalog that made the record
//   34  UInt16  path length N
//   36  N bytes the target's absolute path, as on disk
//
// Resolution prefers the item with the recorded device and inode when the catalog knows where
// it is now (a moved item), else the item at the recorded path (a replaced item; wasChanged is
// then true). The record is read with every length checked against the handle's size.
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "files/CatalogNodes.h"
#include "files/ErrnoTable.h"
#include "files/ReadBudget.h"
#include "host/ByteOrder.h"
#include "host/Paths.h"
#include "memory/HandleAccess.h"

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::files;

namespace {

// Alias chains are followed (when asked for) at most this far: a loop of links ends in -43.
constexpr int kMaxChain = 8;
constexpr size_t kAliasHeaderSize = 36;
constexpr char kAliasMagic[4] = {'D', 'T', 'a', 'l'};
constexpr UInt16 kAliasVersion = 1;
constexpr UInt16 kAliasTargetIsFolder = 1;

// The path a link's target names, with its folders free of symbolic links, built without
// asking the disk: the link's folder is such a path, and ".." taken from it is its parent.
// False when a part the target itself names is followed by more than slashes: that part may
// be a link, so only the disk can tell.
bool TargetPathFromFolder(std::string const& folder, std::string_view target, std::string& out)
{
    out = target[0] == '/' ? std::string("/") : folder;
    size_t named = 0; // parts the target added
    size_t position = 0;
    while (position < target.size()) {
        size_t slash = target.find('/', position);
        if (slash == std::string_view::npos)
            slash = target.size();
        std::string_view part = target.substr(position, slash - position);
        position = slash + 1;
        if (part.empty())
            continue;
        if (named > 0)
            return false;
        if (part == ".")
            continue;
        if (part == "..") {
            size_t last = out.rfind('/');
            out.resize(last == 0 ? 1 : last);
            continue;
        }
        if (out.size() > 1)
            out += '/';
        out += part;
        ++named;
    }
    return true;
}

// Follows one symbolic link: node becomes the link's target.
[[nodiscard]] OSErr FollowLink(Node*& node, struct stat& st)
{
    std::string target;
    if (int const error = BudgetedReadlink(node->path.c_str(), target); error != 0)
        return OSErrFromErrno(error);
    if (target.empty())
        return fnfErr;
    std::string folder = platform::host::ParentPath(node->path);
    std::string path;
    if (TargetPathFromFolder(folder, target, path))
        return NodeFromCanonicalPath(path, node, st);
    if (target[0] != '/')
        path = (folder == "/" ? folder : folder + "/") + target;
    else
        path = target;
    return NodeFromPath(path, node, st);
}

} // namespace

OSErr FSIsAliasFile(FSRef const* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag)
{
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(fileRef, node, st);
    if (err != noErr)
        return err;
    if (aliasFileFlag)
        *aliasFileFlag = S_ISLNK(st.st_mode);
    if (folderFlag)
        *folderFlag = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder,
                                       Boolean* wasAliased, unsigned long)
{
    if (theRef == nullptr)
        return paramErr;
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(theRef, node, st);
    if (err != noErr)
        return err;
    bool aliased = false;
    for (int step = 0; S_ISLNK(st.st_mode) && (step == 0 || resolveAliasChains); ++step) {
        if (step == kMaxChain)
            return fnfErr;
        if ((err = FollowLink(node, st)) != noErr)
            return err;
        aliased = true;
    }
    RefFromNode(*node, theRef);
    if (targetIsFolder)
        *targetIsFolder = S_ISDIR(st.st_mode);
    if (wasAliased)
        *wasAliased = aliased;
    return noErr;
}

OSErr ResolveAliasFileWithMountFlagsNoUI(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
                                         Boolean* wasAliased, unsigned long mountFlags)
{
    if (theSpec == nullptr)
        return paramErr;
    FSRef ref;
    OSErr err = FSpMakeFSRef(theSpec, &ref);
    if (err != noErr)
        return err;
    Boolean aliased = false;
    if ((err = FSResolveAliasFileWithMountFlags(&ref, resolveAliasChains, targetIsFolder, &aliased, mountFlags)) !=
        noErr)
        return err;
    if (aliased && (err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, theSpec, nullptr)) != noErr)
        return err;
    if (wasAliased)
        *wasAliased = aliased;
    return noErr;
}

OSErr FSNewAlias(FSRef const*, FSRef const* target, AliasHandle* inAlias)
{
    if (target == nullptr || inAlias == nullptr)
        return paramErr;
    *inAlias = nullptr;
    Node* node;
    struct stat st;
    OSErr err = NodeFromRef(target, node, st);
    if (err != noErr)
        return err;
    if (node->path.size() > 0xFFFF - kAliasHeaderSize)
        return pathTooLongErr;
    size_t size = kAliasHeaderSize + node->path.size();
    Handle h = NewHandleClear(Size(size));
    if (h == nullptr)
        return memFullErr;
    auto* p = reinterpret_cast<UInt8*>(*h);
    platform::host::PutBig16(p + 4, UInt16(size));
    std::memcpy(p + 6, kAliasMagic, 4);
    platform::host::PutBig16(p + 10, kAliasVersion);
    platform::host::PutBig16(p + 12, S_ISDIR(st.st_mode) ? kAliasTargetIsFolder : 0);
    platform::host::PutBig64(p + 14, UInt64(st.st_dev));
    platform::host::PutBig64(p + 22, UInt64(st.st_ino));
    platform::host::PutBig32(p + 30, node->id);
    platform::host::PutBig16(p + 34, UInt16(node->path.size()));
    std::memcpy(p + kAliasHeaderSize, node->path.data(), node->path.size());
    *inAlias = reinterpret_cast<AliasHandle>(h);
    return noErr;
}

OSErr FSResolveAliasWithMountFlags(FSRef const*, AliasHandle alias, FSRef* target, Boolean* wasChanged,
                                   unsigned long)
{
    if (wasChanged)
        *wasChanged = false;
    Handle h = reinterpret_cast<Handle>(alias);
    if (h == nullptr || target == nullptr || !platform::memory::IsLiveHandle(h) || *h == nullptr)
        return paramErr;
    size_t size = size_t(GetHandleSize(h));
    auto const* p = reinterpret_cast<UInt8 const*>(*h);
    if (size < kAliasHeaderSize || std::memcmp(p + 6, kAliasMagic, 4) != 0 || platform::host::GetBig16(p + 10) != kAliasVersion)
        return paramErr;
    size_t recordSize = size_t(platform::host::GetBig16(p + 4));
    size_t pathLength = size_t(platform::host::GetBig16(p + 34));
    if (recordSize > size || recordSize != kAliasHeaderSize + pathLength || pathLength == 0)
        return paramErr;
    dev_t dev = dev_t(platform::host::GetBig64(p + 14));
    ino_t ino = ino_t(platform::host::GetBig64(p + 22));
    std::string path(reinterpret_cast<char const*>(p + kAliasHeaderSize), pathLength);
    if (path.find('\0') != std::string::npos || path[0] != '/')
        return paramErr;

    struct stat st;
    Node* node = FindNodeByIdentity(dev, ino);
    if (node != nullptr && ValidateNode(*node, st) == noErr) {
        if (wasChanged)
            *wasChanged = node->path != path;
        RefFromNode(*node, target);
        return noErr;
    }
    OSErr err = NodeFromPath(path, node, st);
    if (err != noErr)
        return err;
    if (wasChanged)
        *wasChanged = st.st_dev != dev || st.st_ino != ino;
    RefFromNode(*node, target);
    return noErr;
}
