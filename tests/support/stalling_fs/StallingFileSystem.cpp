// stalling_fs: the tests' own FUSE file system. It serves a small tree held in memory in which
// chosen items never answer, or answer slowly, as a hung or slow network mount does.
//
//   stalling_fs MOUNTPOINT ITEM...
//
// Each ITEM is one of:
//   dir:PATH            a folder (the folders above it are made too)
//   file:PATH[=TEXT]    a regular file holding TEXT, in which \xNN stands for the byte NN (hex)
//                       and \\ for a backslash: sidecars ("._NAME") can be given too
//   link:PATH=TARGET    a symbolic link to TARGET
//   lossy:PATH          an empty file that takes every write and then cannot store it: its sync
//                       and its close answer an I/O error, as a network mount's server that
//                       fails to write back does (other files are read-only)
//   stuck:PATH          no call on PATH or on anything below it is ever answered
//   slow:PATH=MS        every call on PATH or below it is answered after MS milliseconds
// PATH is relative to the root of the mount; "" or "." is the root itself ("stuck:." makes the
// whole mount one that never answers). A call on PATH is any request on the item itself: its
// status, its listing, the lookup of a name in it, reading it, its link's target. The lookup of
// PATH's own name in its folder answers, as a hung server's mount point is found in its local
// folder: the kernel lets one lookup at a time into a folder, so a stuck lookup there would hold
// up every item beside it. Nothing is cached by the kernel: every call reaches this program.
//
// It mounts MOUNTPOINT (which must exist; root or fusermount3 mount it) and stays in the
// foreground. Once the kernel's first request has been answered it writes "ready" and a newline
// on its standard output and closes it. It serves until SIGTERM, SIGINT or SIGHUP (it then
// unmounts) or until its parent dies (it is then killed). However it ends, the kernel ends the
// connection with it and every call still waiting fails: nothing stays stuck on the mount.
// Calls are answered on threads of their own, so a stalled call holds up no other.
//
// Exit status 0 after a signal, 2 for bad usage, 1 when the mount cannot be made.
#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
    std::string path; // relative to the root, "" for the root
    mode_t type = S_IFDIR;
    std::string content; // a file's text or a link's target
    fuse_ino_t parent = FUSE_ROOT_ID;
    std::map<std::string, fuse_ino_t> children;
    bool lossy = false;
};

// Inode n is items[n - 1]; the root is FUSE_ROOT_ID (1).
std::vector<Item> items;
std::vector<std::string> stuckPaths;
std::vector<std::pair<std::string, int>> slowPaths;
time_t startTime = 0;
// Requests that are never answered; kept so that they are not reported as leaked.
std::mutex heldLock;
std::vector<fuse_req_t> held;

bool Below(std::string const& path, std::string const& top)
{
    if (top.empty())
        return true;
    return path.compare(0, top.size(), top) == 0 && (path.size() == top.size() || path[top.size()] == '/');
}

std::string Join(std::string const& folder, std::string const& name) { return folder.empty() ? name : folder + "/" + name; }

// Holds the request for ever when path is stuck (true: it must not be answered), or waits as
// long as path is slow.
bool Stall(fuse_req_t req, std::string const& path)
{
    for (std::string const& stuck : stuckPaths) {
        if (Below(path, stuck)) {
            std::lock_guard<std::mutex> hold(heldLock);
            held.push_back(req);
            return true;
        }
    }
    for (auto const& [slow, milliseconds] : slowPaths)
        if (Below(path, slow))
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
}

Item* Find(fuse_ino_t ino) { return ino >= 1 && ino <= items.size() ? &items[ino - 1] : nullptr; }

// The item a request is on, once it may be answered (after its wait, when it is slow); null when
// the request has been answered already (no such item) or is held for ever.
Item* Reached(fuse_req_t req, fuse_ino_t ino)
{
    Item* item = Find(ino);
    if (item == nullptr) {
        fuse_reply_err(req, ENOENT);
        return nullptr;
    }
    return Stall(req, item->path) ? nullptr : item;
}

void Attributes(fuse_ino_t ino, struct stat& st)
{
    Item const& item = items[ino - 1];
    std::memset(&st, 0, sizeof st);
    st.st_ino = ino;
    st.st_mode = item.type | (item.type == S_IFDIR ? 0755 : item.type == S_IFLNK ? 0777 : 0644);
    st.st_nlink = item.type == S_IFDIR ? 2 : 1;
    st.st_uid = getuid();
    st.st_gid = getgid();
    st.st_size = off_t(item.content.size());
    st.st_atime = st.st_mtime = st.st_ctime = startTime;
}

fuse_ino_t Add(std::string const& path, mode_t type, std::string const& content)
{
    fuse_ino_t at = FUSE_ROOT_ID;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string const name = path.substr(start, end - start);
        bool const last = end == path.size();
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        auto found = items[at - 1].children.find(name);
        if (found != items[at - 1].children.end()) {
            at = found->second;
            continue;
        }
        Item item;
        item.path = Join(items[at - 1].path, name);
        item.type = last ? type : S_IFDIR;
        item.content = last ? content : std::string();
        item.parent = at;
        items.push_back(item);
        fuse_ino_t const added = items.size();
        items[at - 1].children[name] = added;
        at = added;
    }
    return at;
}

// TEXT with its escapes: \xNN the byte NN, \\ a backslash.
std::string Unescaped(std::string const& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit((unsigned char)text[i + 2]) &&
                   std::isxdigit((unsigned char)text[i + 3])) {
            bytes += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string Relative(std::string path)
{
    while (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    if (path == ".")
        path.clear();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

void Init(void*, struct fuse_conn_info*)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::fclose(stdout);
}

void Lookup(fuse_req_t req, fuse_ino_t parent, char const* name)
{
    Item* folder = Find(parent);
    if (folder == nullptr)
        return void(fuse_reply_err(req, ENOENT));
    if (Stall(req, folder->path))
        return;
    auto found = folder->children.find(name);
    if (found == folder->children.end())
        return void(fuse_reply_err(req, ENOENT));
    struct fuse_entry_param entry;
    std::memset(&entry, 0, sizeof entry);
    entry.ino = found->second;
    Attributes(entry.ino, entry.attr);
    fuse_reply_entry(req, &entry);
}

void GetAttributes(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info*)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    struct stat st;
    Attributes(ino, st);
    fuse_reply_attr(req, &st, 0);
}

void ReadLink(fuse_req_t req, fuse_ino_t ino)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    if (item->type != S_IFLNK)
        return void(fuse_reply_err(req, EINVAL));
    fuse_reply_readlink(req, item->content.c_str());
}

void Open(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    if ((fi->flags & O_ACCMODE) != O_RDONLY && !item->lossy)
        return void(fuse_reply_err(req, EROFS));
    fuse_reply_open(req, fi);
}

// Only a lossy file is open for writing: its bytes are taken and dropped.
void Write(fuse_req_t req, fuse_ino_t ino, char const*, size_t size, off_t, struct fuse_file_info*)
{
    if (Reached(req, ino) != nullptr)
        fuse_reply_write(req, size);
}

// The close (flush) and the sync of a lossy file fail; of any other file they have nothing to do.
void Flush(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info*)
{
    Item* item = Reached(req, ino);
    if (item != nullptr)
        fuse_reply_err(req, item->lossy ? EIO : 0);
}

void Sync(fuse_req_t req, fuse_ino_t ino, int, struct fuse_file_info* fi) { Flush(req, ino, fi); }

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, struct fuse_file_info*)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    std::string const& text = item->content;
    size_t const at = std::min(size_t(offset), text.size());
    fuse_reply_buf(req, text.data() + at, std::min(size, text.size() - at));
}

void OpenFolder(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    if (item->type != S_IFDIR)
        return void(fuse_reply_err(req, ENOTDIR));
    fuse_reply_open(req, fi);
}

void ReadFolder(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, struct fuse_file_info*)
{
    Item* item = Reached(req, ino);
    if (item == nullptr)
        return;
    // Position n is the n-th of ".", "..", then the items in name order.
    std::vector<std::pair<std::string, fuse_ino_t>> listed{{".", ino}, {"..", item->parent}};
    for (auto const& [name, child] : item->children)
        listed.emplace_back(name, child);
    std::vector<char> buffer(size);
    size_t used = 0;
    for (size_t n = size_t(offset); n < listed.size(); ++n) {
        struct stat st;
        std::memset(&st, 0, sizeof st);
        st.st_ino = listed[n].second;
        st.st_mode = items[listed[n].second - 1].type;
        size_t const needed = fuse_add_direntry(req, buffer.data() + used, size - used, listed[n].first.c_str(), &st,
                                                off_t(n + 1));
        if (needed > size - used)
            break;
        used += needed;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void Release(fuse_req_t req, fuse_ino_t, struct fuse_file_info*) { fuse_reply_err(req, 0); }

int Usage()
{
    std::fputs("usage: stalling_fs MOUNTPOINT [dir:PATH | file:PATH[=TEXT] | link:PATH=TARGET | lossy:PATH | "
               "stuck:PATH | slow:PATH=MS]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Ends with the test that started it, whatever becomes of the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2)
        return Usage();
    startTime = time(nullptr);
    items.push_back(Item());
    for (int i = 2; i < argc; ++i) {
        std::string const argument = argv[i];
        size_t const colon = argument.find(':');
        if (colon == std::string::npos)
            return Usage();
        std::string const kind = argument.substr(0, colon);
        std::string rest = argument.substr(colon + 1);
        size_t const equals = rest.find('=');
        std::string const value = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
        std::string const path = Relative(equals == std::string::npos ? rest : rest.substr(0, equals));
        if (kind == "dir")
            Add(path, S_IFDIR, std::string());
        else if (kind == "file")
            Add(path, S_IFREG, Unescaped(value));
        else if (kind == "link" && equals != std::string::npos)
            Add(path, S_IFLNK, value);
        else if (kind == "lossy")
            items[Add(path, S_IFREG, std::string()) - 1].lossy = true;
        else if (kind == "stuck")
            stuckPaths.push_back(path);
        else if (kind == "slow" && equals != std::string::npos)
            slowPaths.emplace_back(path, std::atoi(value.c_str()));
        else
            return Usage();
    }

    struct fuse_lowlevel_ops operations;
    std::memset(&operations, 0, sizeof operations);
    operations.init = Init;
    operations.lookup = Lookup;
    operations.getattr = GetAttributes;
    operations.readlink = ReadLink;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.flush = Flush;
    operations.fsync = Sync;
    operations.release = Release;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.releasedir = Release;

    char program[] = "stalling_fs";
    char* fuseArguments[] = {program, nullptr};
    struct fuse_args args = FUSE_ARGS_INIT(1, fuseArguments);
    struct fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    if (session == nullptr)
        return 1;
    if (fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
        fuse_session_destroy(session);
        return 1;
    }
    struct fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 64);
    int const result = fuse_session_loop_mt(session, config);
    fuse_loop_cfg_destroy(config);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return result == 0 ? 0 : 1;
}
