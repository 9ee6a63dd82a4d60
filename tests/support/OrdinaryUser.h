#pragma once
// Pieces of a test that must run as an ordinary user or in a private mount namespace.
//
// The suite runs as root, as in CI, where file permissions do not hold. A piece that needs them
// runs in a forked child that drops to an unprivileged uid and gid first, with a home, XDG
// folders and runtime folder of its own (no session bus of the user's). Failures that the piece
// records with EXPECT_* or ASSERT_* are sent back as they happen and recorded in the calling
// test, with their own file and line; a piece that throws or dies fails the calling test too, as
// does a child that cannot drop its privileges. A piece cannot hand values back: what it finds,
// it checks itself.
#include <functional>
#include <string>

#include <sys/types.h>

struct TestUser {
    uid_t uid;
    gid_t gid;
};

// The user that RunAsOrdinaryUser runs as: nobody (65534).
TestUser OrdinaryUser();

// A second unprivileged user (uid 65533), never OrdinaryUser(): the owner of files that belong
// to someone else. Only root can hand files to it or become it.
TestUser OtherUser();

// Makes PATH and everything under it (links themselves, not their targets) belong to USER, and
// lets the folders above PATH be searched, so that a piece running as USER can reach what the
// test made. A file that cannot be handed over fails the calling test.
void GiveTo(TestUser user, std::string const& path);

// Runs PIECE in a child process as USER, with a home, XDG folders and runtime folder of the
// user's own.
void RunAsUser(TestUser user, std::function<void()> const& piece);
inline void RunAsOrdinaryUser(std::function<void()> const& piece) { RunAsUser(OrdinaryUser(), piece); }

// Whether the running piece has recorded a failure so far (a piece's failures go to the calling
// test, so HasFailure() in the piece does not see them); outside a piece, HasFailure().
bool PieceHasFailed();

// Runs PIECE in a child process with a private mount namespace, where it may mount file systems
// (a small tmpfs, a read-only bind) that vanish with the child. PIECE may itself call RunAsUser.
// Fails the calling test when no namespace can be made.
void RunInPrivateMounts(std::function<void()> const& piece);

// Mounts a tmpfs of OPTIONS (for example "size=64k") at PATH, creating PATH; meant for pieces run
// by RunInPrivateMounts. Gives the errno text on failure, empty on success.
std::string MountTmpfs(std::string const& path, std::string const& options);
