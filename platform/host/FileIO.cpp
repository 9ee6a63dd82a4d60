#include "host/FileIO.h"

#include <cerrno>
#include <unistd.h>

namespace platform::host {

namespace {

// Calls move(done) until size bytes are moved, again where a signal interrupted it. A call that
// moves nothing ends a read (the end of the file) and fails a write.
template <typename Move>
int MoveFully(size_t size, size_t& done, bool reading, Move move)
{
    done = 0;
    while (done < size) {
        ssize_t n = move(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return reading ? 0 : EIO;
        done += size_t(n);
    }
    return 0;
}

} // namespace

int ReadFully(int fd, void* buffer, size_t size, size_t& done)
{
    char* bytes = static_cast<char*>(buffer);
    return MoveFully(size, done, true, [&](size_t at) { return read(fd, bytes + at, size - at); });
}

int ReadFullyAt(int fd, void* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    if (offset < 0)
        return EINVAL;
    char* bytes = static_cast<char*>(buffer);
    return MoveFully(size, done, true, [&](size_t at) { return pread(fd, bytes + at, size - at, offset + off_t(at)); });
}

int WriteFully(int fd, void const* buffer, size_t size, size_t& done)
{
    char const* bytes = static_cast<char const*>(buffer);
    return MoveFully(size, done, false, [&](size_t at) { return write(fd, bytes + at, size - at); });
}

int WriteFullyAt(int fd, void const* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    if (offset < 0)
        return EINVAL;
    char const* bytes = static_cast<char const*>(buffer);
    return MoveFully(size, done, false,
                     [&](size_t at) { return pwrite(fd, bytes + at, size - at, offset + off_t(at)); });
}

} // namespace platform::host
