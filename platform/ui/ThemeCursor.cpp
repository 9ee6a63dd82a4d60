// Theme cursors: the cursor last set and its animation step, kept for the desktop layer.
#include "carbon/Appearance.h"

#include "carbon/MacErrors.h"
#include "ui/DesktopSession.h"

namespace {

struct CursorState {
    ThemeCursor cursor = kThemeArrowCursor;
    UInt32 step = 0;
    bool animated = false;
};

// The platform's thread only (docs/platform.md, "Threads").
CursorState& State()
{
    static auto* state = new CursorState;
    return *state;
}

bool IsAnimated(ThemeCursor cursor)
{
    switch (cursor) {
    case kThemeWatchCursor:
    case kThemeCountingUpHandCursor:
    case kThemeCountingDownHandCursor:
    case kThemeCountingUpAndDownHandCursor:
    case kThemeSpinningCursor:
        return true;
    default:
        return false;
    }
}

} // namespace

OSStatus SetThemeCursor(ThemeCursor inCursor)
{
    if (inCursor > kThemeNotAllowedCursor)
        return themeBadCursorIndexErr;
    State() = CursorState{inCursor, 0, false};
    return noErr;
}

OSStatus SetAnimatedThemeCursor(ThemeCursor inCursor, UInt32 inAnimationStep)
{
    if (inCursor > kThemeNotAllowedCursor)
        return themeBadCursorIndexErr;
    if (!IsAnimated(inCursor))
        return SetThemeCursor(inCursor);
    State() = CursorState{inCursor, inAnimationStep, true};
    return noErr;
}

void PlatformGetThemeCursorState(ThemeCursor* outCursor, UInt32* outAnimationStep, Boolean* outAnimated)
{
    CursorState const& state = State();
    if (outCursor)
        *outCursor = state.cursor;
    if (outAnimationStep)
        *outAnimationStep = state.step;
    if (outAnimated)
        *outAnimated = state.animated;
}

namespace platform::ui {

// Names of the CSS cursor set, which every freedesktop cursor theme provides; animated
// cursors animate in the theme itself.
char const* ThemeCursorName(ThemeCursor cursor)
{
    static char const* const kNames[] = {
        "default",      // arrow
        "copy",         // copy arrow
        "alias",        // alias arrow
        "context-menu", // contextual menu arrow
        "text",         // I-beam
        "crosshair",    // cross
        "cell",         // plus
        "wait",         // watch
        "grabbing",     // closed hand
        "grab",         // open hand
        "pointer",      // pointing hand
        "progress",     // counting up hand
        "progress",     // counting down hand
        "progress",     // counting up and down hand
        "progress",     // spinning
        "w-resize",     // resize left
        "e-resize",     // resize right
        "ew-resize",    // resize left and right
        "not-allowed",  // not allowed
    };
    return cursor < sizeof kNames / sizeof kNames[0] ? kNames[cursor] : kNames[0];
}

char const* CurrentCursorName()
{
    return ThemeCursorName(State().cursor);
}

} // namespace platform::ui
