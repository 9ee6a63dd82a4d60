#include "framework/system/StSetCursor.h"
#include "framework/system/UCursor.h"

#include <carbon/Carbon.h>

unsigned short UCursor::sLastCursorID = 0xFFFF;

namespace {

// The theme cursor for a framework cursor ID.
UInt32 ThemeCursorFor(unsigned short id)
{
    switch (id) {
    case kWatchCursor: return 7;
    case kIBeamCursor: return 4;
    case kCrossCursor: return 5;
    case kContextualMenuCursor: return 3;
    case kSpinningCursor: return 14;
    default: return 0; // the arrow
    }
}

// Shows id as SetCursor does, without the skip-if-unchanged test. "None" shows the arrow.
void Show(unsigned short id)
{
    UCursor::sLastCursorID = id;
    // The cursor is a hint to the user: a desktop that cannot show it changes nothing else.
    static_cast<void>(SetThemeCursor(ThemeCursorFor(id)));
}

} // namespace

void UCursor::SetCursor(short id)
{
    unsigned short wanted = static_cast<unsigned short>(id);
    if (wanted == sLastCursorID)
        return;
    Show(wanted);
}

void UCursor::AnimateCursor()
{
    static UInt32 sAnimationStep = 0;
    // A hint as in Show: a step not shown changes nothing else.
    if (sLastCursorID == kWatchCursor || sLastCursorID == kSpinningCursor)
        static_cast<void>(SetAnimatedThemeCursor(ThemeCursorFor(sLastCursorID), sAnimationStep++));
}

void UCursor::FlushCursor()
{
    // Forgetting the ID makes the next SetCursor show its cursor even when it is the one already
    // on screen.
    sLastCursorID = 0xFFFF;
}

StSetCursor::StSetCursor() : mSavedID(UCursor::sLastCursorID) {}

StSetCursor::StSetCursor(short id) : mSavedID(UCursor::sLastCursorID)
{
    UCursor::SetCursor(id);
}

StSetCursor::~StSetCursor()
{
    if (mSavedID == UCursor::sLastCursorID)
        return;
    // A saved 0xFFFF shows the arrow and puts the none state back, so a later SetCursor for the
    // arrow is not skipped.
    Show(mSavedID);
}
