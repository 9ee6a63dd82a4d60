#include "host/FileIO.h"

#include <cerrno>
#include <unistd.h>

namespace platform::host {

namespace {

// offset < 0: the descriptor's own position.
int Read(int fd, char* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    while (done < size) {
        ssize_t n = offset < 0 ? read(fd, buffer + done, size - done)
                               : pread(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return 0;
}

int Write(int fd, char const* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    while (done < size) {
        ssize_t n = offset < 0 ? write(fd, buffer + done, size - done)
                               : pwrite(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += size_t(n);
    }
    return 0;
}

} // namespace

int ReadFully(int fd, void* buffer, size_t size, size_t& done)
{
    return Read(fd, static_cast<char*>(buffer), size, -1, done);
}

int ReadFullyAt(int fd, void* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    if (offset < 0)
        return EINVAL;
    return Read(fd, static_cast<char*>(buffer), size, offset, done);
}

int WriteFully(int fd, void const* buffer, size_t size, size_t& done)
{
    return Write(fd, static_cast<char const*>(buffer), size, -1, done);
}

int WriteFullyAt(int fd, void const* buffer, size_t size, off_t offset, size_t& done)
{
    done = 0;
    if (offset < 0)
        return EINVAL;
    return Write(fd, static_cast<char const*>(buffer), size, offset, done);
}

} // namespace platform::host
