// The floor of the menu build: the least a program has to do to print the subfolder menu of one
// folder as `cmhost menu FOLDER` prints it, and nothing more. It reads each folder once with
// getdents64 (types from d_type), opens each folder relative to its parent's descriptor, leaves
// out dot names, names in a ".hidden" list and items whose AppleDouble sidecar ("._NAME") sets
// the Finder's invisible flag, follows a symbolic link one level (listed under the link's own
// name when its target is a folder), sorts each level by the ICU root collator's sort keys at
// secondary strength with the case-folded name after the key, and writes the menu text.
// menu_build checks that it prints what cmhost prints before it times the two.
// Usage: menu_floor FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kDeepestLevel = 3;
constexpr uint16_t kInvisible = 0x4000;

UCollator* gCollator = nullptr;
std::string gOut;
int32_t gNextID = 100;

struct Folder {
    std::string name;
    std::string key;
};

uint32_t Get32(unsigned char const* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Whether the sidecar "._NAME" in dir sets the invisible flag of its Finder information.
bool SidecarSaysInvisible(int dir, std::string const& name)
{
    std::string const sidecar = "._" + name;
    int fd = openat(dir, sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    unsigned char bytes[4096];
    ssize_t n = read(fd, bytes, sizeof bytes);
    close(fd);
    if (n < 26 || Get32(bytes) != 0x00051607 || Get32(bytes + 4) != 0x00020000)
        return false;
    size_t const entries = size_t(bytes[24]) << 8 | bytes[25];
    for (size_t i = 0; i < entries && 26 + i * 12 + 12 <= size_t(n); ++i) {
        unsigned char const* e = bytes + 26 + i * 12;
        uint32_t const offset = Get32(e + 4);
        if (Get32(e) == 9 && Get32(e + 8) >= 32 && size_t(offset) + 32 <= size_t(n))
            return (uint16_t(bytes[offset + 8] << 8 | bytes[offset + 9]) & kInvisible) != 0;
    }
    return false;
}

// The names a ".hidden" file in dir lists, one a line.
std::vector<std::string> HiddenNames(int dir)
{
    std::vector<std::string> names;
    int fd = openat(dir, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return names;
    struct stat st;
    std::string bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
    }
    close(fd);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
        start = end + 1;
    }
    return names;
}

// The collation key: the sort key (ending in its zero byte), then the case-folded name, so that
// names the collator finds equal are still ordered unless they differ in case alone.
std::string KeyFor(std::string const& name)
{
    std::u16string text(name.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(&text[0]), int32_t(text.size()), &length, name.data(),
                         int32_t(name.size()), 0xFFFD, nullptr, &status);
    text.resize(size_t(length));
    std::string key(64 + text.size() * 4, '\0');
    int32_t size = ucol_getSortKey(gCollator, reinterpret_cast<UChar const*>(text.data()), length,
                                   reinterpret_cast<uint8_t*>(&key[0]), int32_t(key.size()));
    if (size_t(size) > key.size()) {
        key.resize(size_t(size));
        size = ucol_getSortKey(gCollator, reinterpret_cast<UChar const*>(text.data()), length,
                               reinterpret_cast<uint8_t*>(&key[0]), int32_t(key.size()));
    }
    key.resize(size_t(size));
    for (char16_t unit : text) {
        UChar32 folded = u_foldCase(unit, U_FOLD_CASE_DEFAULT);
        key.push_back(char((folded >> 8) & 0xFF));
        key.push_back(char(folded & 0xFF));
    }
    return key;
}

// The visible subfolders of the folder open as dir, sorted.
std::vector<Folder> Subfolders(int dir)
{
    struct Item {
        std::string name;
        unsigned char type;
    };
    std::vector<Item> items;
    std::vector<std::string> sidecars;
    bool hasHidden = false;
    alignas(8) char buffer[32768];
    for (;;) {
        long count = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (count <= 0)
            break;
        for (long offset = 0; offset < count;) {
            auto const* d = reinterpret_cast<struct dirent64 const*>(buffer + offset);
            offset += d->d_reclen;
            char const* name = d->d_name;
            unsigned char type = d->d_type;
            if (name[0] == '.') {
                if (name[1] == '_' && name[2] != 0)
                    sidecars.emplace_back(name + 2);
                hasHidden = hasHidden || std::strcmp(name, ".hidden") == 0;
                continue;
            }
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR || type == DT_LNK)
                items.push_back(Item{name, type});
        }
    }
    std::vector<bool> hidden(items.size(), false);
    if (!sidecars.empty() || hasHidden) {
        std::unordered_map<std::string_view, size_t> position;
        for (size_t i = 0; i < items.size(); ++i)
            position.emplace(items[i].name, i);
        for (std::string const& name : sidecars) {
            auto found = position.find(name);
            if (found != position.end() && SidecarSaysInvisible(dir, name))
                hidden[found->second] = true;
        }
        if (hasHidden) {
            for (std::string const& name : HiddenNames(dir)) {
                auto found = position.find(name);
                if (found != position.end())
                    hidden[found->second] = true;
            }
        }
    }
    std::vector<Folder> folders;
    for (size_t i = 0; i < items.size(); ++i) {
        if (hidden[i])
            continue;
        if (items[i].type == DT_LNK) {
            // One level: the link's target must itself be a folder, not another link.
            char target[4096];
            ssize_t n = readlinkat(dir, items[i].name.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            struct stat st;
            if (fstatat(dir, target, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        folders.push_back(Folder{std::move(items[i].name), std::string()});
        folders.back().key = KeyFor(folders.back().name);
    }
    std::sort(folders.begin(), folders.end(), [](Folder const& a, Folder const& b) { return a.key < b.key; });
    return folders;
}

void AppendTitle(std::string const& title)
{
    for (char c : title) {
        unsigned char const u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            gOut += hex;
        } else {
            gOut += c;
        }
    }
}

void Indent(int depth) { gOut.append(size_t(depth) * 2, ' '); }

void AddFolder(int parent, Folder const& folder, int level)
{
    int32_t const id = gNextID++;
    std::vector<Folder> subfolders;
    if (level < kDeepestLevel) {
        int dir = openat(parent, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            subfolders = Subfolders(dir);
            if (!subfolders.empty()) {
                Indent(level);
                AppendTitle(folder.name);
                gOut += " >\n";
                Indent(level + 1);
                gOut += "Open \u201C";
                AppendTitle(folder.name);
                gOut += "\u201D [" + std::to_string(id) + "]\n";
                Indent(level + 1);
                gOut += "-\n";
                for (Folder const& subfolder : subfolders)
                    AddFolder(dir, subfolder, level + 1);
            }
            close(dir);
            if (!subfolders.empty())
                return;
        }
    }
    Indent(level);
    AppendTitle(folder.name);
    gOut += " [" + std::to_string(id) + "]\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: menu_floor FOLDER\n");
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    gCollator = ucol_open("", &status);
    if (U_FAILURE(status))
        return 1;
    ucol_setStrength(gCollator, UCOL_SECONDARY);
    int top = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<Folder> const folders = Subfolders(top);
    if (!folders.empty()) {
        gOut += "Open Subfolder >\n";
        for (Folder const& folder : folders)
            AddFolder(top, folder, 1);
    }
    close(top);
    fwrite(gOut.data(), 1, gOut.size(), stdout);
    ucol_close(gCollator);
    return 0;
}
