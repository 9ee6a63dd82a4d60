/*
 * Frees its block when the scope ends, including by an exception.
 */
#pragma once
// A byte block owned by a scope.
class StTempBuffer {
public:
    // A size of 0 still allocates one byte, and the contents start uninitialized.
    explicit StTempBuffer(long size) : mBuffer(new char[size > 0 ? size : 1]), mSize(size) {}
    ~StTempBuffer() { delete[] mBuffer; }
    StTempBuffer(StTempBuffer const&) = delete;
    StTempBuffer& operator=(StTempBuffer const&) = delete;

    char* operator[](long offset) const { return mBuffer + offset; }
    char* Get() const { return mBuffer; }
    long GetSize() const { return mSize; }

private:
    char* mBuffer;
    int mSize;
};
