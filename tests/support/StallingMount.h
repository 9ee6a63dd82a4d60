#pragma once
// A mount of the tests' own FUSE file system, for a piece run by RunInPrivateMounts: a tree held
// in memory whose chosen items never answer or answer slowly (support/stalling_fs/
// StallingFileSystem.cpp says how items are given, for example "dir:A/B", "stuck:A").
#include <string>
#include <vector>

#include <sys/types.h>

class StallingMount {
public:
    // Mounts the tree of ITEMs at mountPoint (made when missing). A mount that cannot be made
    // fails the calling test, and Ready() is false.
    StallingMount(std::string const& mountPoint, std::vector<std::string> const& items);
    ~StallingMount() { End(); }
    StallingMount(StallingMount const&) = delete;
    StallingMount& operator=(StallingMount const&) = delete;

    bool Ready() const { return mReady; }

    // Ends the file system: its program is killed, which ends the kernel's connection with it,
    // so that every call still waiting on the mount fails at once and nothing stays stuck. The
    // mount, answering nothing any more, goes with the piece's mount namespace.
    void End();

private:
    pid_t mPid = -1;
    bool mReady = false;
};
