#pragma once
// The cursor service: framework cursor IDs shown as the system's theme cursors. Setting the
// cursor that is already shown does nothing.
enum : short {
    kArrowCursor = 0,
    kWatchCursor = 1,
    kIBeamCursor = 2,
    kCrossCursor = 3,
    kContextualMenuCursor = 4,
    kSpinningCursor = 5,
    kNoCursor = -1 // 0xFFFF: none set yet
};

class UCursor {
public:
    static void SetCursor(short id);
    // Advances the watch or spinning cursor by one animation step; others stay.
    static void AnimateCursor();
    // Forgets the current cursor, so that the next SetCursor applies.
    static void FlushCursor();

    static unsigned short sLastCursorID;
};
