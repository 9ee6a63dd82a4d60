#pragma once
// Shows a cursor for a scope and restores the one shown before.
class StSetCursor {
public:
    StSetCursor();
    explicit StSetCursor(short id);
    ~StSetCursor();
    StSetCursor(StSetCursor const&) = delete;
    StSetCursor& operator=(StSetCursor const&) = delete;

private:
    unsigned short mSavedID;
};
