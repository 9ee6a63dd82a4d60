/*
 * Checks how error codes become exceptions and which code a nil check throws. The nil checks
 * prefer the platform's last error over their own default code. That error is state shared by the
 * whole process, so the tests set it with Memory Manager calls and assert it before they rely on
 * it.
 */
#include "framework/core/CException.h"
#include "tests/support/FrameworkChecks.h"
#include "framework/core/UErrors.h"

#include <carbon/MacMemory.h>
#include <carbon/Resources.h>

#include <gtest/gtest.h>

TEST(UErrors, ThrowIfErrorThrowsEveryNonZeroCode)
{
    EXPECT_NO_THROW(UErrors::ThrowIfError(0));
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfError(1); }), 1);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfError(-43); }), -43);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowError(-2147483647L - 1); }), -2147483647L - 1);
}

TEST(UErrors, NilChecksFallBackToTheirDefaultCodes)
{
    // A successful call leaves the last memory error at 0.
    DisposeHandle(NewHandle(4));
    // The default codes below appear only while both last errors are 0.
    ASSERT_EQ(MemError(), 0);
    ASSERT_EQ(ResError(), 0);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilMem(nullptr); }), -108);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilRes(nullptr); }), -192);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilObj(static_cast<void*>(nullptr)); }), -50);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilObj(static_cast<void const*>(nullptr)); }), -50);
    int x = 0;
    EXPECT_NO_THROW(UErrors::ThrowIfNilMem(&x));
    EXPECT_NO_THROW(UErrors::ThrowIfNilRes(&x));
    EXPECT_NO_THROW(UErrors::ThrowIfNilObj(&x));
}

TEST(UErrors, NilChecksThrowTheLastPlatformError)
{
    char* notAMasterPointer = nullptr;
    DisposeHandle(&notAMasterPointer); // not a handle: the Memory Manager says -109
    ASSERT_EQ(MemError(), -109);
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilMem(nullptr); }), -109);
    // The pending memory error also takes the place of the object check's default of -50.
    EXPECT_EQ(CodeOf([] { UErrors::ThrowIfNilObj(static_cast<void*>(nullptr)); }), -109);
    // A successful call puts the last memory error back to 0, so -109 does not reach later tests.
    DisposeHandle(NewHandle(1));
}

TEST(CException, CopiesAndRethrowsKeepTheCode)
{
    try {
        try {
            UErrors::ThrowError(-39);
        } catch (CException const& e) {
            CException copy(e);
            CException assigned(0);
            assigned = copy;
            throw assigned;
        }
    } catch (std::exception const& e) {
        // The handler sees just std::exception, so the cast also shows that the full type survived
        // the copy, the assignment and the second throw.
        auto const* ce = dynamic_cast<CException const*>(&e);
        ASSERT_NE(ce, nullptr);
        EXPECT_EQ(ce->GetErrorCode(), -39);
    }
}

TEST(CException, WhatGivesTheKeyWhenNoTextIsLoaded)
{
    CException e(-43);
    EXPECT_STREQ(e.what(), "fw_file_not_found");
    // Codes without a key of their own share this one, and 0 is among them.
    EXPECT_STREQ(CException(12345).what(), "fw_unknown_err");
    EXPECT_STREQ(CException(0).what(), "fw_unknown_err");
}
