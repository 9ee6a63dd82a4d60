#pragma once
// Which paths lie on file systems that may stop answering. A local disk or memory file system
// (ext4, xfs, btrfs, tmpfs, overlay, vfat, ...) answers or fails; a network one (NFS, SMB,
// sshfs, 9p, ...), a FUSE one (served by a process that may hang) or an automount point (which
// may wait for a server) can keep a caller in the kernel without bound. They are told apart by
// the type that the mount table (/proc/self/mountinfo) gives each mount, without a call on the
// file systems themselves (a statfs on a hung mount hangs too). Every type that is not known to
// be local counts as one that may stall.
//
// The table is read on first use and read again when the kernel says it changed (a poll on the
// open table), when the process is another one (after a fork) or its mount namespace another;
// those looks are made at most once per tick of the coarse monotonic clock (a few milliseconds),
// so that a path on a local file system costs a comparison with each mount that may stall and
// nothing else. A table that cannot be read makes every path one that may stall.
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
