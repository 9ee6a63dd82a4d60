#pragma once
// Locks a handle for a scope and restores its earlier state afterwards.
class StLockHandle {
public:
    explicit StLockHandle(char** handle);
    ~StLockHandle();
    StLockHandle(StLockHandle const&) = delete;
    StLockHandle& operator=(StLockHandle const&) = delete;

    char* Get() const { return mPointer; }

private:
    char** mHandle;
    char* mPointer;
    signed char mState;
};
