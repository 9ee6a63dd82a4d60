/*
 * Takes handles and pointers through their life, from making, filling and resizing to locking,
 * copying and disposal, and checks sizes, bytes and error codes on the way. A Handle points to a
 * pointer to its block, so the tests go through *h again after a resize, when the block may have
 * moved. MemError() tells how the latest memory call went and is therefore read right after the
 * call in question. The calls from platform::memory look behind the public ones: whether a handle
 * is still live, and how one handle takes over another's block. The last test uses handles as text
 * buffers for ReplaceText.
 */
#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>
#include <carbon/TextUtils.h>

#include "memory/HandleAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// The length comes from the handle and not from a closing zero, so zero bytes are compared too.
// The handle must be live, because *h is followed.
std::string Contents(Handle h)
{
    return std::string(*h, static_cast<size_t>(GetHandleSize(h)));
}
} // namespace

TEST(MemoryManager, HandlesKeepSizeAndContentWhenResized)
{
    Handle h = NewHandleClear(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 8);
    EXPECT_EQ(Contents(h), std::string(8, '\0'));
    std::memcpy(*h, "abcdefgh", 8);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(std::string(*h, 8), "abcdefgh");
    SetHandleSize(h, 3);
    EXPECT_EQ(Contents(h), "abc");
    // A size of zero does not dispose of the handle: it stays live, and DisposeHandle still
    // succeeds on it.
    SetHandleSize(h, 0);
    EXPECT_EQ(GetHandleSize(h), 0);
    DisposeHandle(h);
    EXPECT_EQ(MemError(), noErr);
}

// Small blocks and large ones are kept differently; every change of size, from either kind to
// either kind, keeps the bytes that remain, and cleared blocks start as zeros.
TEST(MemoryManager, ResizingKeepsContentAcrossBlockSizes)
{
    // Ten sizes give 100 pairs, among them equal sizes and growth from nothing. 127, 128 and 129
    // lie one byte apart, so a mistake by one at 128 would show.
    std::vector<Size> const sizes = {0, 1, 15, 64, 127, 128, 129, 200, 4096, 1 << 18};
    for (Size from : sizes) {
        for (Size to : sizes) {
            Handle h = NewHandleClear(from);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(Contents(h), std::string(size_t(from), '\0')) << from;
            std::string pattern;
            // The letters repeat after 23 bytes, which divides none of the usual block sizes, so
            // bytes copied from a wrong place do not match by chance.
            for (Size i = 0; i < from; ++i)
                pattern.push_back(char('a' + i % 23));
            std::memcpy(*h, pattern.data(), pattern.size());
            SetHandleSize(h, to);
            ASSERT_EQ(MemError(), noErr) << from << " to " << to;
            ASSERT_EQ(GetHandleSize(h), to);
            // Only the shorter of the two lengths is compared: from 200 to 64 and from 64 to 200
            // alike, the first 64 bytes must be the same.
            size_t kept = size_t(from < to ? from : to);
            EXPECT_EQ(std::string(*h, kept), pattern.substr(0, kept)) << from << " to " << to;
            // The grown part is writable.
            if (to > 0)
                (*h)[to - 1] = 'z';
            DisposeHandle(h);
            EXPECT_EQ(MemError(), noErr);
            EXPECT_FALSE(platform::memory::IsLiveHandle(h));
        }
    }
}

// Handles disposed of and made again in turn, as a menu is built: the new handles are live and
// distinct from the live ones, the old ones stay rejected.
TEST(MemoryManager, HandlesMadeAndDisposedInTurnStayDistinct)
{
    // This handle lives through all the rounds, so a later block that overlapped it would spoil
    // its text, which is checked at the end.
    Handle kept = NewHandle(16);
    std::memcpy(*kept, "kept kept kept!!", 16);
    for (int i = 0; i < 1000; ++i) {
        // Sizes run from 0 to 299, so empty blocks are included; even those must not share their
        // address with b's block.
        Handle a = NewHandle(i % 300);
        Handle b = NewHandleClear(40);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_NE(a, kept);
        EXPECT_NE(*a, *b);
        EXPECT_EQ(Contents(b), std::string(40, '\0'));
        // The block is left dirty on purpose: if its memory is used again in the next round,
        // NewHandleClear has to zero it.
        std::memset(*b, 'x', 40);
        DisposeHandle(a);
        EXPECT_EQ(GetHandleSize(b), 40);
        DisposeHandle(b);
    }
    EXPECT_EQ(std::string(*kept, 16), "kept kept kept!!");
    DisposeHandle(kept);
    // The second disposal must be refused, not carried out on memory that was already given back.
    DisposeHandle(kept);
    EXPECT_EQ(MemError(), nilHandleErr);
}

TEST(MemoryManager, StateFlags)
{
    Handle h = NewHandle(4);
    EXPECT_EQ(HGetState(h), 0);
    HLock(h);
    // The state is a signed byte, so 0x80 becomes -128 as an int; the mask makes it comparable
    // with 0x80.
    EXPECT_EQ(HGetState(h) & 0xFF, 0x80);
    Ptr before = *h;
    SetHandleSize(h, 1 << 20); // a locked block does not move
    EXPECT_EQ(MemError(), memLockedErr);
    EXPECT_EQ(*h, before);
    EXPECT_EQ(GetHandleSize(h), 4);
    SetHandleSize(h, 8); // not even by a little
    EXPECT_EQ(MemError(), memLockedErr);
    EXPECT_EQ(GetHandleSize(h), 4);
    SetHandleSize(h, 2); // shrinking does not move it
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(*h, before);
    // The limit is the present size, not the largest it ever had: after shrinking to 2, going back
    // to 4 counts as growth and is refused.
    SetHandleSize(h, 4);
    EXPECT_EQ(MemError(), memLockedErr);
    HUnlock(h);
    EXPECT_EQ(HGetState(h), 0);
    // The bits for locked, purgeable and resource together: 0x80 + 0x40 + 0x20 = 0xE0. Setting the
    // state to 0 afterwards also unlocks the handle, so HLockHi starts from an unlocked one.
    HSetState(h, static_cast<SInt8>(0x80 | 0x40 | 0x20));
    EXPECT_EQ(HGetState(h) & 0xFF, 0xE0);
    HSetState(h, 0);
    HLockHi(h);
    EXPECT_EQ(HGetState(h) & 0xFF, 0x80);
    DisposeHandle(h);
}

TEST(MemoryManager, StaleAndForeignHandlesAreRejected)
{
    Handle h = NewHandle(4);
    DisposeHandle(h);
    // Zero is also the size of a valid empty handle, so only MemError() tells the two apart.
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    DisposeHandle(h);
    EXPECT_EQ(MemError(), nilHandleErr);
    // The address of a local pointer has the shape of a Handle, but NewHandle never gave it out.
    char* fake = nullptr;
    HLock(&fake);
    EXPECT_EQ(MemError(), nilHandleErr);
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_NE(MemError(), noErr);
    // 2^62 bytes is a valid positive size that no memory can meet, so the answer is "memory full"
    // and not a crash.
    EXPECT_EQ(NewPtr(1L << 62), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
}

// Many blocks coming and going in a mixed order: every live one keeps its size, every disposed
// one is rejected, however the table of live blocks has been rearranged.
TEST(MemoryManager, LiveBlocksStayFoundAsOthersAreDisposed)
{
    constexpr int kCount = 20000;
    std::vector<Handle> handles;
    std::vector<Ptr> pointers;
    for (int i = 0; i < kCount; ++i) {
        // Handles and pointers repeat their sizes after 97 and 89 blocks, so a lookup that lands
        // on a wrong entry nearly always gives a wrong size.
        handles.push_back(NewHandle(i % 97));
        pointers.push_back(NewPtr(i % 89));
        ASSERT_NE(handles.back(), nullptr);
        ASSERT_NE(pointers.back(), nullptr);
    }
    std::vector<bool> disposed(kCount, false);
    // Dispose of two thirds, in an order that is neither allocation order nor its reverse.
    for (int step = 0; step < kCount; ++step) {
        // 7919 shares no factor with 20000, so each index comes up exactly once: 0, 7919, 15838,
        // then 23757 - 20000 = 3757.
        int i = int((step * 7919L) % kCount);
        // Multiples of three stay live: 6667 of the 20000.
        if (i % 3 == 0)
            continue;
        DisposeHandle(handles[size_t(i)]);
        ASSERT_EQ(MemError(), noErr) << i;
        DisposePtr(pointers[size_t(i)]);
        ASSERT_EQ(MemError(), noErr) << i;
        disposed[size_t(i)] = true;
    }
    for (int i = 0; i < kCount; ++i) {
        if (disposed[size_t(i)]) {
            // Nothing has been allocated since the first disposal, so no disposed address can have
            // become live again.
            EXPECT_FALSE(platform::memory::IsLiveHandle(handles[size_t(i)])) << i;
            continue;
        }
        ASSERT_EQ(GetHandleSize(handles[size_t(i)]), i % 97) << i;
        ASSERT_EQ(GetPtrSize(pointers[size_t(i)]), i % 89) << i;
        DisposeHandle(handles[size_t(i)]);
        DisposePtr(pointers[size_t(i)]);
        EXPECT_EQ(MemError(), noErr);
    }
}

TEST(MemoryManager, PointersAndCopies)
{
    Ptr p = NewPtrClear(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 16);
    DisposePtr(p);
    EXPECT_EQ(MemError(), noErr);

    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("hello", &h, 5), noErr);
    EXPECT_EQ(Contents(h), "hello");
    Handle copy = h;
    // HandToHand puts the new handle into the variable it is given. copy starts as h and ends as a
    // handle of its own, so the text appended next leaves h at "hello".
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    ASSERT_EQ(PtrAndHand(" world", copy, 6), noErr);
    EXPECT_EQ(Contents(copy), "hello world");
    EXPECT_EQ(Contents(h), "hello");
    DisposeHandle(copy);
    DisposeHandle(h);
    EXPECT_EQ(PtrToHand(nullptr, &h, 3), paramErr);
}

// A handle takes another's block of its own without a copy and stays the same handle; a block
// inside its record, a locked block or a resource's is refused and both handles stay as they were.
TEST(MemoryManager, TakingABlock)
{
    using platform::memory::TakeBlock;
    Handle to = NewHandle(16);
    Handle from = NewHandle(4096);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(from, nullptr);
    std::memset(*from, 'x', 4096);
    char* const block = *from;
    // The address moves over with the block: *to becomes what *from was, and from is used up and
    // must not be disposed of.
    ASSERT_EQ(TakeBlock(to, from), noErr);
    EXPECT_EQ(*to, block);
    EXPECT_EQ(GetHandleSize(to), 4096);
    EXPECT_FALSE(platform::memory::IsLiveHandle(from));
    // Both are refused as bad handles, and to must survive them, since the cases below rely on its
    // 4096 bytes.
    EXPECT_EQ(TakeBlock(to, from), nilHandleErr);
    EXPECT_EQ(TakeBlock(to, to), nilHandleErr);

    struct Refused {
        char const* what;
        Size fromSize;
        bool lockTo, lockFrom, resourceFrom;
    };
    // Each row differs in one point from the take that succeeded above, so the refusal can only
    // come from that point.
    for (Refused const& r : {Refused{"inside its record", 16, false, false, false},
                             Refused{"into a locked handle", 4096, true, false, false},
                             Refused{"from a locked handle", 4096, false, true, false},
                             Refused{"from a resource", 4096, false, false, true}}) {
        SCOPED_TRACE(r.what);
        Handle giver = NewHandle(r.fromSize);
        ASSERT_NE(giver, nullptr);
        std::memset(*giver, 'y', size_t(r.fromSize));
        if (r.lockTo)
            HLock(to);
        if (r.lockFrom)
            HLock(giver);
        if (r.resourceFrom)
            platform::memory::SetHandleResourceFlag(giver, true);
        EXPECT_EQ(TakeBlock(to, giver), memLockedErr);
        EXPECT_EQ(Contents(to), std::string(4096, 'x'));
        EXPECT_EQ(Contents(giver), std::string(size_t(r.fromSize), 'y'));
        // Undone before the next row: a lock left on to would have the later rows refused for the
        // wrong reason.
        HUnlock(to);
        HUnlock(giver);
        platform::memory::SetHandleResourceFlag(giver, false);
        DisposeHandle(giver);
    }
    DisposeHandle(to);
}

TEST(ReplaceText, ReplacesEveryOccurrenceLeftToRight)
{
    struct Case {
        char const* base;
        char const* substitution;
        char const* key;
        char const* expected;
        // The search goes on behind the inserted text. "aaaa" matches at 0 and 2 and becomes "aa",
        // which is not searched again; with "^0^0" for "^0", searching the new text would never
        // end.
        int count;
    } const cases[] = {
        {"Hello ^0, ^0", "Bob", "^0", "Hello Bob, Bob", 2},
        {"aaaa", "a", "aa", "aa", 2},
        {"x^0y", "^0^0", "^0", "x^0^0y", 1},
        {"nothing", "z", "^0", "nothing", 0},
        {"^0", "", "^0", "", 1},
    };
    for (auto const& c : cases) {
        Handle base = nullptr, sub = nullptr;
        ASSERT_EQ(PtrToHand(c.base, &base, static_cast<long>(std::strlen(c.base))), noErr);
        ASSERT_EQ(PtrToHand(c.substitution, &sub, static_cast<long>(std::strlen(c.substitution))), noErr);
        // A Str15 holds its length in the first byte and up to 15 characters after it, with no
        // closing zero.
        Str15 key;
        key[0] = static_cast<unsigned char>(std::strlen(c.key));
        std::memcpy(key + 1, c.key, key[0]);
        EXPECT_EQ(ReplaceText(base, sub, key), c.count) << c.base;
        EXPECT_EQ(Contents(base), c.expected);
        DisposeHandle(base);
        DisposeHandle(sub);
    }
    Str15 key = {1, 'a'};
    // Count and error share one result; error codes are negative, so they cannot be taken for a
    // count.
    EXPECT_EQ(ReplaceText(nullptr, nullptr, key), nilHandleErr);
}
