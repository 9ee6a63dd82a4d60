#pragma once
// Relocatable handles owned by a scope, and a factory that copies bytes into a new handle.

// A new handle holding a copy of size bytes of data; the caller owns it. Throws the Memory
// Manager's error (or -108) when no handle can be had.
char** CreateHandle(void const* data, long size);

class StTempHandle {
public:
    StTempHandle(long size, unsigned char clear);
    explicit StTempHandle(char** handle) : mHandle(handle) {}
    // Disposes of the handle unless it is null or belongs to the Resource Manager.
    ~StTempHandle();
    StTempHandle(StTempHandle const&) = delete;
    StTempHandle& operator=(StTempHandle const&) = delete;

    char** Get() const { return mHandle; }
    operator char**() const { return mHandle; }
    // Gives the handle up: the destructor leaves it alone.
    char** Detach();

private:
    char** mHandle;
};
