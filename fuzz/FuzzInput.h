#pragma once
// Takes a fuzz input apart: single bytes for choices, then spans of the rest.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class FuzzInput {
public:
    FuzzInput(uint8_t const* data, size_t size) : mData(data), mSize(size) {}

    // The next byte, or 0 when none is left.
    uint8_t Byte()
    {
        if (mUsed == mSize)
            return 0;
        return mData[mUsed++];
    }
    // The next n bytes (fewer when the input ends first).
    std::string Bytes(size_t n)
    {
        n = std::min(n, mSize - mUsed);
        std::string out(reinterpret_cast<char const*>(mData + mUsed), n);
        mUsed += n;
        return out;
    }
    std::string Rest() { return Bytes(mSize - mUsed); }
    size_t Left() const { return mSize - mUsed; }

private:
    uint8_t const* mData;
    size_t mSize;
    size_t mUsed = 0;
};

// Stops the run with a message: a broken property is a finding like a crash.
[[noreturn]] inline void FuzzFail(char const* what)
{
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

// A new folder under $TMPDIR (or /tmp) whose name begins with prefix; it is removed with all it
// holds when the run ends.
inline std::string FuzzTemporaryFolder(char const* prefix)
{
    static std::vector<std::string> folders;
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        FuzzFail("cannot make a temporary folder");
    if (folders.empty())
        std::atexit([] {
            for (std::string const& folder : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    folders.push_back(pattern);
    return pattern;
}

// Replaces the file at path with size bytes of data; a failure stops the run.
inline void FuzzWriteFile(std::string const& path, void const* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        FuzzFail("cannot write a file for the input");
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, static_cast<char const*>(data) + written, size - written);
        if (n <= 0)
            FuzzFail("cannot write a file for the input");
        written += size_t(n);
    }
    close(fd);
}
