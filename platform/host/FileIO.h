#pragma once
// Whole reads and writes on a descriptor: each call goes on until all the bytes are moved, the
// file ends (reads) or a call fails, and tries again a call that a signal interrupted.
#include <cstddef>
#include <sys/types.h>

namespace platform::host {

// Reads up to size bytes into buffer; done gets the bytes read, fewer than size where the file
// ended. 0, or the errno value of the read that failed (done then holds what came before it).
[[nodiscard]] int ReadFully(int fd, void* buffer, size_t size, size_t& done);
// The same from offset on, with pread, leaving the descriptor's position alone.
[[nodiscard]] int ReadFullyAt(int fd, void* buffer, size_t size, off_t offset, size_t& done);

// Writes size bytes from buffer; done gets the bytes written. 0, or the errno value of the
// write that failed (EIO for a write that moved nothing).
[[nodiscard]] int WriteFully(int fd, void const* buffer, size_t size, size_t& done);
// The same from offset on, with pwrite.
[[nodiscard]] int WriteFullyAt(int fd, void const* buffer, size_t size, off_t offset, size_t& done);

} // namespace platform::host
