#pragma once
// Theme cursors. The current cursor and its animation step are kept process-wide; the desktop
// layer shows them on its windows.
#include "carbon/MacTypes.h"

typedef UInt32 ThemeCursor;
enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeCopyArrowCursor = 1,
    kThemeAliasArrowCursor = 2,
    kThemeContextualMenuArrowCursor = 3,
    kThemeIBeamCursor = 4,
    kThemeCrossCursor = 5,
    kThemePlusCursor = 6,
    kThemeWatchCursor = 7,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemePointingHandCursor = 10,
    kThemeCountingUpHandCursor = 11,
    kThemeCountingDownHandCursor = 12,
    kThemeCountingUpAndDownHandCursor = 13,
    kThemeSpinningCursor = 14,
    kThemeResizeLeftCursor = 15,
    kThemeResizeRightCursor = 16,
    kThemeResizeLeftRightCursor = 17,
    kThemeNotAllowedCursor = 18
};

PLATFORM_EXTERN_C_BEGIN

// themeBadCursorIndexErr for a cursor number this theme does not have.
PLATFORM_STATUS PLATFORM_API OSStatus SetThemeCursor(ThemeCursor inCursor);
// Shows the animation step of an animated cursor (watch, counting hands, spinning); for other
// cursors the same as SetThemeCursor.
PLATFORM_STATUS PLATFORM_API OSStatus SetAnimatedThemeCursor(ThemeCursor inCursor, UInt32 inAnimationStep);

// The cursor last set, its animation step and whether it was set as an animation; for the
// desktop layer and tests. Before any call: the arrow, step 0, not animated. Any pointer may be
// null.
PLATFORM_API void PlatformGetThemeCursorState(ThemeCursor* outCursor, UInt32* outAnimationStep,
                                              Boolean* outAnimated);

PLATFORM_EXTERN_C_END
