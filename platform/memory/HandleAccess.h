#pragma once
// The Memory Manager's handles as the platform's own code uses them: one table lookup gives the
// bytes and the size together, where the public calls would take one lookup each.
#include "carbon/MacMemory.h"

namespace platform::memory {

struct HandleBytes {
    char* data = nullptr;
    Size size = 0;
};

// The bytes of a live handle; nilHandleErr for a null, stale or foreign handle. The memory
// error is left as it is. The bytes stay valid until the handle is resized or disposed of.
[[nodiscard]] OSErr LookUpHandle(Handle h, HandleBytes& bytes);

// DisposeHandle for a live handle; nilHandleErr, and the memory error left as it is, for
// anything else.
[[nodiscard]] OSErr DisposeLiveHandle(Handle h);

// SetHandleSize, answering its memory error.
[[nodiscard]] OSErr ResizeHandle(Handle h, Size newSize);

} // namespace platform::memory
