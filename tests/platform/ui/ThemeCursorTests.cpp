/*
 * Sets theme cursors and reads the resulting state back after each call. The cursor, its animation
 * step and the animated flag are kept between calls, so the order of the steps matters: the last
 * checks rely on the arrow cursor set before them.
 */
#include "carbon/Appearance.h"
#include "carbon/MacErrors.h"

#include <gtest/gtest.h>

namespace {

struct State {
    ThemeCursor cursor;
    UInt32 step;
    Boolean animated;
};

// Fetches all three values in one call, so a check sees them as they stand at that moment.
State Current()
{
    State s{};
    PlatformGetThemeCursorState(&s.cursor, &s.step, &s.animated);
    return s;
}

} // namespace

TEST(ThemeCursor, KeepsTheCursorAndItsAnimationStep)
{
    EXPECT_EQ(SetThemeCursor(kThemeIBeamCursor), noErr);
    EXPECT_EQ(Current().cursor, kThemeIBeamCursor);
    EXPECT_FALSE(Current().animated);

    EXPECT_EQ(SetAnimatedThemeCursor(kThemeWatchCursor, 3), noErr);
    EXPECT_EQ(Current().cursor, kThemeWatchCursor);
    EXPECT_EQ(Current().step, 3u);
    EXPECT_TRUE(Current().animated);
    EXPECT_EQ(SetAnimatedThemeCursor(kThemeSpinningCursor, 4), noErr);
    EXPECT_EQ(Current().cursor, 14u);
    EXPECT_EQ(Current().step, 4u);

    // A cursor without animation is simply set.
    EXPECT_EQ(SetAnimatedThemeCursor(kThemeArrowCursor, 9), noErr);
    EXPECT_EQ(Current().cursor, kThemeArrowCursor);
    EXPECT_FALSE(Current().animated);
    EXPECT_EQ(Current().step, 0u);

    // An index out of range is refused by both setters, and the arrow cursor set earlier must
    // survive both refusals.
    EXPECT_EQ(SetThemeCursor(19), themeBadCursorIndexErr);
    EXPECT_EQ(SetAnimatedThemeCursor(0xFFFFFFFF, 1), themeBadCursorIndexErr);
    EXPECT_EQ(Current().cursor, kThemeArrowCursor);
    // Each output is optional, so passing null for all three must do no harm.
    PlatformGetThemeCursorState(nullptr, nullptr, nullptr);
}
