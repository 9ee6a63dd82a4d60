#pragma once
// The file reference of a path, for tests that start from files they made, and the path of an
// FSRef or an FSSpec; a path that does not resolve, or an FSRef or FSSpec without a path, fails
// the test. Also the Finder type and creator of such a file, and a file created under a Unicode
// name.
#include <carbon/Files.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

inline FSRef RefOf(std::string const& path)
{
    FSRef ref = {};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr) << path;
    return ref;
}

// The path of REF.
inline std::string PathOf(FSRef const& ref)
{
    UInt8 path[PATH_MAX];
    EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
    return reinterpret_cast<char const*>(path);
}

// The path of the item SPEC names.
inline std::string PathOf(FSSpec const& spec)
{
    FSRef ref = {};
    EXPECT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    return PathOf(ref);
}

// Sets the file's Finder type and creator through the catalog, keeping its other Finder flags.
inline void SetTypeAndCreator(std::string const& path, OSType type, OSType creator)
{
    FSRef ref = RefOf(path);
    FSCatalogInfo info = {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FileInfo finder;
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    finder.fileType = type;
    finder.fileCreator = creator;
    std::memcpy(info.finderInfo, &finder, sizeof finder);
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
}

// FSCreateFileUnicode with NAME given as UTF-16 text.
inline OSErr CreateFileNamed(FSRef const& parent, std::u16string const& name, FSCatalogInfoBitmap which,
                             FSCatalogInfo const* info, FSRef* file)
{
    return FSCreateFileUnicode(&parent, UniCharCount(name.size()), reinterpret_cast<UniChar const*>(name.data()),
                               which, info, file, nullptr);
}
