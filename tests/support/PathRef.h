#pragma once
// The file reference of a path, for tests that start from files they made; a path that does not
// resolve fails the test.
#include <carbon/Files.h>

#include <gtest/gtest.h>

#include <string>

inline FSRef RefOf(std::string const& path)
{
    FSRef ref = {};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr) << path;
    return ref;
}
