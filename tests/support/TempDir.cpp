/*
 * Makes a uniquely named folder under the system's temporary path, reads and writes files by paths
 * relative to it, and deletes the whole tree in the destructor. The constructor throws when the
 * folder cannot be made, so a live object holds a real path in mPath.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "delvetree-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Restore permissions first so that folders a test made unreadable can be removed.
    for (auto it = fs::recursive_directory_iterator(mPath, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because permissions() would follow them and change their targets.
        // Rights are added before increment() enters the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk does not visit the root itself.
    fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mPath, ec);
}

void TempDir::MakeDir(std::string const& relative) const
{
    fs::create_directories(fs::path(mPath) / relative);
}

void TempDir::WriteFile(std::string const& relative, std::string const& content) const
{
    fs::path p = fs::path(mPath) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string TempDir::ReadFile(std::string const& relative) const
{
    std::ifstream in(fs::path(mPath) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
