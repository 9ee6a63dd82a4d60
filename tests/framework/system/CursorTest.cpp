/*
 * Checks how cursor IDs become theme cursors and how the last ID set governs later calls. The
 * tests drive UCursor or the scope class StSetCursor and read the result back from the platform's
 * cursor state, which the whole process shares. Setting the same ID twice does nothing the second
 * time, so the fixture flushes UCursor before it sets the arrow. A theme cursor set directly
 * bypasses UCursor's record, which the tests use to tell whether a call was applied or skipped.
 */
#include "framework/system/StSetCursor.h"
#include "framework/system/UCursor.h"

#include <carbon/Appearance.h>

#include <gtest/gtest.h>

namespace {

ThemeCursor Shown(bool* animated = nullptr, UInt32* step = nullptr)
{
    // 99 is no result the tests expect, so a state that was not filled in shows up.
    ThemeCursor cursor = 99;
    Boolean isAnimated = false;
    UInt32 animationStep = 0;
    PlatformGetThemeCursorState(&cursor, &animationStep, &isAnimated);
    if (animated)
        *animated = isAnimated;
    if (step)
        *step = animationStep;
    return cursor;
}

} // namespace

// The cursor state is process-wide; each test starts from a flushed service.
class Cursor : public testing::Test {
protected:
    void SetUp() override
    {
        UCursor::FlushCursor();
        ASSERT_EQ(SetThemeCursor(kThemeArrowCursor), noErr);
    }
};

TEST_F(Cursor, IdsMapToThemeCursors)
{
    struct Case {
        short id;
        ThemeCursor theme;
    } const cases[] = {{kArrowCursor, 0}, {kWatchCursor, 7}, {kIBeamCursor, 4}, {kCrossCursor, 5},
                       {kContextualMenuCursor, 3}, {kSpinningCursor, 14}, {6, 0}};
    for (auto const& c : cases) {
        // The plus cursor is none of the expected results, so even the cases that give the arrow
        // show a real change.
        ASSERT_EQ(SetThemeCursor(kThemePlusCursor), noErr);
        UCursor::SetCursor(c.id);
        EXPECT_EQ(Shown(), c.theme) << c.id;
        EXPECT_EQ(UCursor::sLastCursorID, static_cast<unsigned short>(c.id));
    }
}

TEST_F(Cursor, UnchangedCursorIsNotSetAgain)
{
    UCursor::SetCursor(kWatchCursor);
    UCursor::AnimateCursor(); // now shown as an animation step
    bool animated = false;
    Shown(&animated);
    ASSERT_TRUE(animated);
    UCursor::SetCursor(kWatchCursor); // skipped: the animation stays
    Shown(&animated);
    EXPECT_TRUE(animated);
    UCursor::FlushCursor();
    UCursor::SetCursor(kWatchCursor); // applied again
    Shown(&animated);
    EXPECT_FALSE(animated);
}

TEST_F(Cursor, NoCursorIdIsFlushLike)
{
    ASSERT_EQ(SetThemeCursor(kThemePlusCursor), noErr);
    UCursor::SetCursor(-1); // right after a flush: nothing
    EXPECT_EQ(Shown(), kThemePlusCursor);
    UCursor::SetCursor(kIBeamCursor);
    UCursor::SetCursor(-1); // otherwise: the arrow, and the next SetCursor applies
    EXPECT_EQ(Shown(), kThemeArrowCursor);
    // The -1 kept in 16 unsigned bits reads as 0xFFFF.
    EXPECT_EQ(UCursor::sLastCursorID, 0xFFFF);
}

TEST_F(Cursor, AnimationStepsOnlyForAnimatedCursors)
{
    UCursor::SetCursor(kArrowCursor);
    UCursor::AnimateCursor();
    bool animated = true;
    Shown(&animated);
    EXPECT_FALSE(animated);
    UCursor::SetCursor(kSpinningCursor);
    UInt32 first = 0, second = 0;
    UCursor::AnimateCursor();
    EXPECT_EQ(Shown(&animated, &first), 14u);
    UCursor::AnimateCursor();
    Shown(&animated, &second);
    EXPECT_EQ(second, first + 1);
}

TEST_F(Cursor, ScopesRestoreInReverseOrder)
{
    UCursor::SetCursor(kIBeamCursor);
    {
        StSetCursor outer(kWatchCursor);
        EXPECT_EQ(Shown(), 7u);
        {
            StSetCursor inner(kCrossCursor);
            EXPECT_EQ(Shown(), 5u);
        }
        EXPECT_EQ(Shown(), 7u);
        {
            StSetCursor same; // saved equals current: nothing at its end
            // Set behind UCursor's back: if the end of the scope set a cursor, the plus would be
            // gone.
            ASSERT_EQ(SetThemeCursor(kThemePlusCursor), noErr);
        }
        EXPECT_EQ(Shown(), kThemePlusCursor);
    }
    // The outer scope puts back the I-beam it saved, although the plus cursor was on show when it
    // ended.
    EXPECT_EQ(Shown(), 4u);
    UCursor::FlushCursor();
    {
        StSetCursor fromNone(kWatchCursor);
    }
    EXPECT_EQ(Shown(), kThemeArrowCursor); // a saved "none" shows the arrow
}
