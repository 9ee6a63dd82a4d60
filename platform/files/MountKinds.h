#pragma once
// Which paths lie on file systems that may stop answering. A local disk or memory file system
// (ext4, xfs, btrfs, tmpfs, overlay, vfat, ...) answers or fails; a network one (NFS, SMB,
// sshfs, 9p, ...), a FUSE one (served by a process that may hang) or an automount point (which
// may wait for a server) can keep a caller in the kernel without bound. They are told apart by
// the type that the mount table (/proc/self/mounts) gives each mount, without a call on the
// file systems themselves (a statfs on a hung mount hangs too). Every type that is not known to
// be local counts as one that may stall.
//
// The table is read when a path's kind is first needed, and read anew in a forked child. Once
// per look interval (10 ms of the coarse monotonic clock) it is looked at again: read anew when
// the kernel says it changed (a poll on the open table) or the process's mount namespace is
// another (unshare, setns). Between looks a path costs no call on the kernel: a comparison with
// each mount that may stall (none on most machines) and nothing else. A table that cannot be
// read makes every path one that may stall.
//
// The platform's thread only.
#include <string>
#include <string_view>

namespace platform::files {

// The mount point of the innermost mount that may stall and holds path (absolute, its folders
// free of symbolic links), or null when path lies on local file systems only. A relative path,
// or any path while the table cannot be read, answers an empty mount point when any mount may
// stall. The string stays valid until the next call.
std::string const* MountThatMayStall(std::string_view path);

// Whether any mount of the table may stall (a path whose folders may hold links may lead there).
bool AnyMountMayStall();

// Whether a file system type from the mount table is a local disk or memory one.
bool IsLocalFileSystemType(std::string_view type);

// A mount point as the table writes it: space, tab, newline and backslash as octal escapes.
std::string DecodeMountPoint(std::string_view field);

} // namespace platform::files
