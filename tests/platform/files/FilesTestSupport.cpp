/*
 * Builds inputs for File Manager tests and reads results back through catalog calls. Text moves
 * between UTF-8, UTF-16 and HFS names, and sidecar files are assembled byte by byte in memory.
 * Folder helpers turn a path into a volume and directory ID, which can then drive an indexed
 * listing. Failed catalog lookups are reported as test failures, except the one that ends a
 * listing.
 */
#include "tests/platform/files/FilesTestSupport.h"

#include "files/CatalogCaches.h"

#include <gtest/gtest.h>

#include <cstring>

std::u16string U16(char const* utf8)
{
    // The text must be valid UTF-8, since creation otherwise yields null. Lengths count UTF-16
    // units, so a character beyond U+FFFF takes two.
    CFStringRef s = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
    std::u16string out(size_t(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
    CFRelease(s);
    return out;
}

HFSUniStr255 UniName(std::u16string const& name)
{
    HFSUniStr255 out = {};
    // The name may have at most 255 units, the capacity of the unicode array.
    out.length = UInt16(name.size());
    std::memcpy(out.unicode, name.data(), name.size() * 2);
    return out;
}

std::u16string NameOf(FSRef const& ref)
{
    HFSUniStr255 name = {};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), noErr);
    return std::u16string(reinterpret_cast<char16_t const*>(name.unicode), name.length);
}

namespace {
void Put32(std::string& s, uint32_t v)
{
    // Most significant byte first, whatever the host order: 0x00051607 becomes 00 05 16 07.
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char(v >> shift));
}
} // namespace

std::string SidecarBytes(uint32_t type, uint16_t flags, std::string const& resourceFork)
{
    std::string s;
    Put32(s, 0x00051607);
    Put32(s, 0x00020000);
    s.append(16, ' ');
    s.push_back(0);
    s.push_back(2);
    // The header takes 4 + 4 + 16 + 2 = 26 bytes and two entry descriptors 12 each, so Finder info
    // starts at 50 and the resource fork at 82.
    uint32_t finderOffset = 26 + 24;
    Put32(s, 9);
    Put32(s, finderOffset);
    Put32(s, 32);
    Put32(s, 2);
    Put32(s, finderOffset + 32);
    Put32(s, uint32_t(resourceFork.size()));
    std::string finder(32, '\0');
    for (int i = 0; i < 4; ++i)
        finder[size_t(i)] = char(type >> (24 - 8 * i));
    finder[8] = char(flags >> 8);
    finder[9] = char(flags);
    return s + finder + resourceFork;
}

std::vector<Listed> ListFolder(SInt16 vRefNum, SInt32 dirID, OSErr* endCode)
{
    std::vector<Listed> items;
    for (SInt16 index = 1; index < 1000; ++index) {
        Str255 name = {};
        // Rebuilt each pass because the call overwrites ioDirID with the found item's own ID.
        CInfoPBRec pb = {};
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = dirID;
        pb.hFileInfo.ioFDirIndex = index;
        pb.hFileInfo.ioNamePtr = name;
        OSErr err = PBGetCatInfoSync(&pb);
        if (err != noErr) {
            EXPECT_EQ(pb.hFileInfo.ioResult, err);
            if (endCode)
                *endCode = err;
            break;
        }
        bool folder = (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
        items.push_back({std::string(reinterpret_cast<char*>(name + 1), name[0]), folder,
                         folder ? pb.dirInfo.ioDrUsrWds.finderFlags : pb.hFileInfo.ioFlFndrInfo.finderFlags,
                         folder ? pb.dirInfo.ioDrDirID : pb.hFileInfo.ioDirID,
                         folder ? pb.dirInfo.ioDrParID : pb.hFileInfo.ioFlParID, pb.hFileInfo.ioVRefNum});
    }
    return items;
}

void FolderIDs(std::string const& path, SInt16& vRefNum, SInt32& dirID)
{
    FSRef ref = RefOf(path);
    FSCatalogInfo info = {};
    // On failure ASSERT_EQ returns from here at once, leaving both outputs unset.
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr), noErr);
    vRefNum = info.volume;
    dirID = SInt32(info.nodeID);
}

CatalogCachesOnForScope::CatalogCachesOnForScope() : mWasOn(platform::files::CatalogCachesOn())
{
    platform::files::SetCatalogCachesForTesting(true);
}

CatalogCachesOnForScope::~CatalogCachesOnForScope() { platform::files::SetCatalogCachesForTesting(mWasOn); }
