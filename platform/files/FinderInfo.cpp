// Finder information of catalog items: the 32 bytes of an item's AppleDouble sidecar with the
// flags this layer derives (alias for links, invisible for dot names and ".hidden"), and the
// conversion between those big-endian bytes and the host-order records.
//
// What is done only for speed: an item in a folder without a listing has its sidecar and the
// folder's ".hidden" file looked at directly, not a listing of the whole folder read; empty
// Finder information is told by four words. On a file system that may stall, sidecars and
// ".hidden" files are read within the read budget (ReadBudget.h).
#include "files/FinderInfo.h"

#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/HiddenList.h"
#include "files/MountKinds.h"
#include "files/ReadBudget.h"
#include "host/ByteOrder.h"
#include "host/Paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform::files {

using namespace detail;

namespace {

bool IsDotName(std::string_view name)
{
    return !name.empty() && name[0] == '.';
}

// Field widths of the four Finder information records, in bytes, in order.
constexpr int kFileInfoFields[] = {4, 4, 2, 2, 2, 2};
constexpr int kFolderInfoFields[] = {2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kExtFileInfoFields[] = {2, 2, 2, 2, 2, 2, 4};
constexpr int kExtFolderInfoFields[] = {2, 2, 4, 2, 2, 4};

template <size_t N>
void SwapFields(UInt8 const* from, UInt8* to, int const (&widths)[N], bool toHost)
{
    size_t offset = 0;
    for (int width : widths) {
        UInt32 v = 0;
        if (toHost) {
            for (int i = 0; i < width; ++i)
                v = v << 8 | from[offset + i];
            if (width == 4)
                std::memcpy(to + offset, &v, 4);
            else {
                UInt16 h = UInt16(v);
                std::memcpy(to + offset, &h, 2);
            }
        } else {
            if (width == 4)
                std::memcpy(&v, from + offset, 4);
            else {
                UInt16 h;
                std::memcpy(&h, from + offset, 2);
                v = h;
            }
            for (int i = width - 1; i >= 0; --i, v >>= 8)
                to[offset + i] = UInt8(v);
        }
        offset += size_t(width);
    }
}

void ApplyDerivedFlags(UInt8 raw[32], std::string_view name, bool isLink, bool listedHidden)
{
    UInt16 flags = host::GetBig16(raw + 8);
    if (isLink)
        flags |= kIsAlias;
    if (IsDotName(name) || listedHidden)
        flags |= kIsInvisible;
    host::PutBig16(raw + 8, flags);
}

// The names of the ".hidden" file in the folder at dirPath; false when there is none.
bool ReadFolderHiddenNames(std::string const& dirPath, std::vector<std::string>& hidden)
{
    int const dirFD = open(dirPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFD < 0)
        return false;
    struct stat st;
    bool const found = ReadHiddenNames(dirFD, hidden, st, false);
    close(dirFD);
    return found;
}

// The same, within the read budget on a file system that may stall; false when it did not answer.
bool ReadHiddenNamesWithinBudget(std::string const& dirPath, std::vector<std::string>& hidden)
{
    std::string const* mount = MountThatMayStall(dirPath);
    if (mount == nullptr)
        return ReadFolderHiddenNames(dirPath, hidden);
    struct Answer {
        bool found = false;
        std::vector<std::string> hidden;
    } answer;
    std::string const hiddenPath = (dirPath == "/" ? std::string() : dirPath) + "/.hidden";
    if (!AnswerWithinBudget(hiddenPath, *mount, answer,
                            [dirPath](Answer& a) { a.found = ReadFolderHiddenNames(dirPath, a.hidden); }))
        return false;
    hidden = std::move(answer.hidden);
    return answer.found;
}

// ReadSidecarSummary, within the read budget when the sidecar's folder (dirPath) lies on a
// file system that may stall.
OSErr ReadSidecarSummaryWithinBudget(std::string_view dirPath, char const* path, SidecarSummary& sidecar)
{
    std::string const* mount = MountThatMayStall(dirPath);
    if (__builtin_expect(mount == nullptr, 1))
        return ReadSidecarSummary(path, sidecar);
    struct Answer {
        OSErr err = ioErr;
        SidecarSummary sidecar;
    } answer;
    std::string const asked(path);
    if (!AnswerWithinBudget(asked, *mount, answer,
                            [asked](Answer& a) { a.err = ReadSidecarSummary(asked.c_str(), a.sidecar); }))
        return OSErrFromErrno(ETIMEDOUT);
    sidecar = answer.sidecar;
    return answer.err;
}

} // namespace

void EntryFinderInfo(std::string_view dirPath, ListingEntry const& entry, UInt8 raw[32],
                     UInt64* resourceForkSize, int dirFD)
{
    std::memset(raw, 0, 32);
    if (resourceForkSize)
        *resourceForkSize = 0;
    if (entry.hasSidecar) {
        // "dir/._name", built in place.
        char path[PATH_MAX];
        size_t folder = dirPath == "/" ? 0 : dirPath.size();
        if (folder + 3 + entry.name.size() < sizeof path) {
            std::memcpy(path, dirPath.data(), folder);
            std::memcpy(path + folder, "/._", 3);
            std::memcpy(path + folder + 3, entry.name.data(), entry.name.size());
            path[folder + 3 + entry.name.size()] = 0;
            SidecarSummary sidecar;
            // A sidecar that cannot be read gives no information.
            OSErr const err = dirFD >= 0 ? ReadListedSidecarSummary(dirFD, path + folder + 1, sidecar)
                                         : ReadSidecarSummaryWithinBudget(dirPath, path, sidecar);
            if (err == noErr) {
                if (sidecar.hasFinderInfo)
                    std::memcpy(raw, sidecar.finderInfo, 32);
                if (resourceForkSize)
                    *resourceForkSize = sidecar.resourceForkLength;
            }
        }
    }
    ApplyDerivedFlags(raw, entry.name, entry.type == DT_LNK, entry.listedHidden);
}

void NodeFinderInfo(Node& node, struct stat const& st, UInt8 raw[32], UInt64* resourceForkSize)
{
    std::memset(raw, 0, 32);
    if (resourceForkSize)
        *resourceForkSize = 0;
    if (IsVolumeRoot(node) && node.path == "/")
        return;
    std::string name = NodeNameBytes(node);
    ListingEntry entry;
    entry.name = name;
    entry.type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    entry.hasSidecar = true;
    Node* parent = nullptr;
    struct stat parentSt;
    std::shared_ptr<Listing> listing;
    std::string const dirPath = host::ParentPath(node.path);
    if (ParentNodeOf(node, parent) == noErr && CachedListing(*parent) == nullptr) {
        // No listing of the folder to read: the item's sidecar (if any) and the folder's
        // ".hidden" file are looked at directly, whatever the size of the folder.
        std::vector<std::string> hidden;
        if (ReadHiddenNamesWithinBudget(dirPath, hidden))
            entry.listedHidden = IsListedHidden(hidden, entry.name);
    } else if (parent != nullptr && ValidateNode(*parent, parentSt) == noErr &&
               ListingOf(*parent, parentSt, listing) == noErr) {
        if (ListingEntry const* listed = FindEntry(*listing, entry.name)) {
            entry.hasSidecar = listed->hasSidecar;
            entry.listedHidden = listed->listedHidden;
        }
    }
    EntryFinderInfo(dirPath, entry, raw, resourceForkSize);
}

void FinderInfoToHost(UInt8 const raw[32], bool isFolder, UInt8 info[16], UInt8 extInfo[16])
{
    UInt64 words[4];
    std::memcpy(words, raw, 32);
    if ((words[0] | words[1] | words[2] | words[3]) == 0) {
        std::memset(info, 0, 16);
        std::memset(extInfo, 0, 16);
        return;
    }
    if (isFolder) {
        SwapFields(raw, info, kFolderInfoFields, true);
        SwapFields(raw + 16, extInfo, kExtFolderInfoFields, true);
    } else {
        SwapFields(raw, info, kFileInfoFields, true);
        SwapFields(raw + 16, extInfo, kExtFileInfoFields, true);
    }
}

void FinderInfoFromHost(UInt8 const info[16], UInt8 const extInfo[16], bool isFolder, UInt8 raw[32])
{
    if (isFolder) {
        SwapFields(info, raw, kFolderInfoFields, false);
        SwapFields(extInfo, raw + 16, kExtFolderInfoFields, false);
    } else {
        SwapFields(info, raw, kFileInfoFields, false);
        SwapFields(extInfo, raw + 16, kExtFileInfoFields, false);
    }
}

} // namespace platform::files
