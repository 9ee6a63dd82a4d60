/*
 * Exercises the scope classes for memory blocks and handles, plus CreateHandle. The handle tests
 * let an object go out of scope and then examine the handle itself, since the effect under test
 * lies in the destructor. The handle's state bits decide the outcome: the resource bit keeps it
 * from being disposed of, and the lock bit is put back as it was.
 */
#include "framework/core/CException.h"
#include "framework/system/StLockHandle.h"
#include "framework/system/StTempBuffer.h"
#include "framework/system/StTempHandle.h"
#include "tests/support/FrameworkChecks.h"

#include <carbon/MacMemory.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(StTempBuffer, OwnsItsBlock)
{
    StTempBuffer buffer(16);
    std::memcpy(buffer[0], "0123456789abcdef", 16);
    EXPECT_EQ(*buffer[10], 'a');
    EXPECT_EQ(buffer.GetSize(), 16);
}

TEST(CreateHandle, CopiesTheBytes)
{
    char** h = CreateHandle("abc", 3);
    ASSERT_EQ(GetHandleSize(h), 3);
    EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
    DisposeHandle(h);
    try {
        CreateHandle("abc", -1);
        ADD_FAILURE();
    } catch (CException const& e) {
        EXPECT_NE(e.GetErrorCode(), 0);
    }
}

TEST(StTempHandle, DisposesUnlessResourceOrDetached)
{
    Handle kept = nullptr;
    {
        StTempHandle temp(8, true);
        EXPECT_EQ(GetHandleSize(temp), 8);
        EXPECT_EQ((*temp.Get())[7], 0);
        kept = temp.Get();
    }
    EXPECT_FALSE(IsLiveHandle(kept));

    Handle resource = NewHandle(4);
    HSetState(resource, SInt8(HGetState(resource) | kHandleIsResourceMask));
    { StTempHandle adopt(resource); }
    EXPECT_TRUE(IsLiveHandle(resource));
    // Clearing the bit makes the handle disposable again, so that here only Detach can keep it
    // alive.
    HSetState(resource, SInt8(HGetState(resource) & ~kHandleIsResourceMask));

    Handle detached = nullptr;
    {
        StTempHandle adopt(resource);
        detached = adopt.Detach();
    }
    EXPECT_TRUE(IsLiveHandle(detached));
    DisposeHandle(detached);
    { StTempHandle nothing(static_cast<char**>(nullptr)); }
}

TEST(StLockHandle, RestoresTheEarlierState)
{
    Handle h = NewHandle(4);
    {
        StLockHandle lock(h);
        EXPECT_EQ(lock.Get(), *h);
        EXPECT_TRUE(HGetState(h) & kHandleLockedMask);
    }
    EXPECT_FALSE(HGetState(h) & kHandleLockedMask);
    // Locked beforehand, the handle must stay locked after the scope: its state is restored, not
    // simply unlocked.
    HLock(h);
    { StLockHandle lock(h); }
    EXPECT_TRUE(HGetState(h) & kHandleLockedMask);
    DisposeHandle(h);
}
