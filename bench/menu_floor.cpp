// The floor of the menu build: the least a program has to do to print the subfolder menu of one
// folder as `cmhost menu FOLDER` (text) or `cmhost menu --json FOLDER` prints it, and nothing more.
// It reads each folder once with getdents64 (types from d_type), opens each folder relative to its
// parent's descriptor, leaves out dot names, names in a ".hidden" list and items whose AppleDouble
// sidecar ("._NAME") sets the Finder's invisible flag, follows a symbolic link one level (listed
// under the link's own name when its target is a folder, and not opened when the target is a
// folder of the menu's own path), sorts each level in the ICU root collator's order at secondary
// strength (names equal there ordered by their case-folded UTF-16 units), and writes the menu.
//
// Where the time goes is kept to what the menu needs: names stay in the bytes the listing gave;
// two printable-ASCII names compare by per-character ranks taken from the collator, and only a
// pair with another character goes to the collator itself (on UTF-8, no copy); the tie-break is
// made only for names the collator finds equal; titles are escaped by runs; the output goes out
// in blocks of a fixed buffer. menu_build checks that it prints what cmhost prints before it
// times the two.
// Usage: menu_floor [--json] FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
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
// A byte that is no part of a UTF-8 character sorts as this code point plus the byte, and shows
// as U+FFFD.
constexpr char16_t kByteEscapeBase = 0xF700;

UCollator* gCollator = nullptr;
bool gJSON = false;
int32_t gNextID = 100;

// ---- Output: a fixed buffer written out whenever a line might not fit.

constexpr size_t kBufferSize = size_t(64) << 10;
// A line's most bytes: a name of at most 255 bytes escaped (at most 6 bytes for each) twice
// over (title and open entry), with the fixed texts around it.
constexpr size_t kMostLine = 4096;
char gBuffer[kBufferSize];
size_t gUsed = 0;

void Flush()
{
    size_t done = 0;
    while (done < gUsed) {
        ssize_t const n = write(1, gBuffer + done, gUsed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        done += size_t(n);
    }
    gUsed = 0;
}

// Where the next line goes, with room for kMostLine bytes.
char* Line()
{
    if (kBufferSize - gUsed < kMostLine)
        Flush();
    return gBuffer + gUsed;
}

void Done(char* end) { gUsed = size_t(end - gBuffer); }

template <size_t N> char* Put(char* out, char const (&literal)[N])
{
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

char* PutDecimal(char* out, int32_t value)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

char* PutHex(char* out, char const* prefix, unsigned value, int digits, bool upper)
{
    char const* const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    *out++ = prefix[0];
    *out++ = prefix[1];
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        out[k] = hex[value & 0xF];
    return out + digits;
}

// The bytes that may start something a form escapes: controls, DEL and its quoting characters,
// and the lead bytes of C1 controls (C2) and, for the terminal, of the layout controls (D8, E2).
struct Special {
    bool at[256];
    constexpr explicit Special(bool terminal) : at()
    {
        for (int b = 0; b < 0x20; ++b)
            at[b] = true;
        at[0x7F] = at[uint8_t('\\')] = at[0xC2] = true;
        if (terminal)
            at[0xD8] = at[0xE2] = true;
        else
            at[uint8_t('"')] = true;
    }
};
constexpr Special kTerminalSpecial(true);
constexpr Special kJSONSpecial(false);

// Characters that reorder or break the text around them on a terminal.
bool IsLayoutControl(uint32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A title (well-formed UTF-8) in one form: runs of plain bytes copied at once, and at each byte
// the form marks special, escape(out, i) writes what stands there and returns where it ends.
template <typename Escape> char* PutByRuns(char* out, std::string_view s, Special const& special, Escape escape)
{
    size_t i = 0, run = 0;
    while (i < s.size()) {
        if (!special.at[uint8_t(s[i])]) {
            ++i;
            continue;
        }
        std::memcpy(out, s.data() + run, i - run);
        out += i - run;
        run = i = escape(out, i);
    }
    std::memcpy(out, s.data() + run, i - run);
    return out + (i - run);
}

// A title as the terminal form shows it.
char* PutTerminal(char* out, std::string_view s)
{
    return PutByRuns(out, s, kTerminalSpecial, [&](char*& p, size_t i) -> size_t {
        uint8_t const b = uint8_t(s[i]);
        if (b < 0x80) {
            p = b == '\\' ? Put(p, "\\\\") : PutHex(p, "\\x", b, 2, true);
            return i + 1;
        }
        size_t const length = b == 0xE2 ? 3 : 2;
        uint32_t c = 0;
        int32_t at = int32_t(i);
        U8_NEXT_UNSAFE(s.data(), at, c);
        if (c >= 0x80 && c <= 0x9F) {
            p = PutHex(p, "\\x", b, 2, true);
            p = PutHex(p, "\\x", uint8_t(s[i + 1]), 2, true);
        } else if (IsLayoutControl(c)) {
            p = PutHex(p, "\\u", c, 4, true);
        } else {
            std::memcpy(p, s.data() + i, length);
            p += length;
        }
        return i + length;
    });
}

// The inside of a JSON string for a title.
char* PutJSON(char* out, std::string_view s)
{
    return PutByRuns(out, s, kJSONSpecial, [&](char*& p, size_t i) -> size_t {
        uint8_t const b = uint8_t(s[i]);
        if (b == '"' || b == '\\') {
            *p++ = '\\';
            *p++ = char(b);
            return i + 1;
        }
        if (b < 0x80) {
            p = PutHex(p, "\\u", b, 4, false);
            return i + 1;
        }
        // A C2 lead: a C1 control when the next byte is at most 9F.
        uint8_t const next = uint8_t(s[i + 1]);
        if (next <= 0x9F) {
            p = PutHex(p, "\\u", next, 4, false);
        } else {
            *p++ = char(b);
            *p++ = char(next);
        }
        return i + 2;
    });
}

char* PutIndent(char* out, int depth)
{
    std::memset(out, ' ', size_t(depth) * 2);
    return out + depth * 2;
}

// ---- Names.

enum class Kind : uint8_t { kAscii, kUTF8, kMalformed };

// The rank of each printable ASCII character in the collator's order at its strength, -1 for
// other bytes. Two printable-ASCII names compare as their rank sequences do: each such character
// has one primary weight and nothing beyond it that secondary strength looks at.
int16_t gRank[256];

void BuildRanks()
{
    struct Ranked {
        std::string key;
        char c;
    };
    std::vector<Ranked> chars;
    for (char c = 0x20; c < 0x7F; ++c) {
        UChar unit = UChar(c);
        uint8_t key[64];
        int32_t const n = ucol_getSortKey(gCollator, &unit, 1, key, int32_t(sizeof key));
        chars.push_back(Ranked{std::string(reinterpret_cast<char*>(key), size_t(std::min(n, 64))), c});
    }
    std::sort(chars.begin(), chars.end(), [](Ranked const& a, Ranked const& b) { return a.key < b.key; });
    std::fill(std::begin(gRank), std::end(gRank), int16_t(-1));
    int16_t rank = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && chars[i].key != chars[i - 1].key)
            ++rank;
        gRank[uint8_t(chars[i].c)] = rank;
    }
}

Kind KindOf(char const* name, size_t length, char* ranks)
{
    size_t i = 0;
    for (; i < length; ++i) {
        int16_t const rank = gRank[uint8_t(name[i])];
        if (rank < 0)
            break;
        ranks[i] = char(rank);
    }
    if (i == length)
        return Kind::kAscii;
    for (; i < length;) {
        UChar32 c;
        int32_t at = int32_t(i);
        U8_NEXT(name, at, int32_t(length), c);
        if (c < 0)
            return Kind::kMalformed;
        i = size_t(at);
    }
    return Kind::kUTF8;
}

// Calls character(c, bytes) for each UTF-8 character of name and stray(byte) for each byte that
// is part of none.
template <typename Character, typename Stray> void Decode(std::string_view name, Character character, Stray stray)
{
    for (size_t i = 0; i < name.size();) {
        UChar32 c;
        int32_t at = int32_t(i);
        U8_NEXT(name.data(), at, int32_t(name.size()), c);
        if (c < 0) {
            stray(uint8_t(name[i]));
            ++i;
        } else {
            character(c, name.substr(i, size_t(at) - i));
            i = size_t(at);
        }
    }
}

// The UTF-16 form a name sorts by: a byte outside every UTF-8 character becomes a unit of its own.
std::u16string SortingUnits(std::string_view name)
{
    std::u16string units;
    Decode(
        name,
        [&](UChar32 c, std::string_view) {
            if (c <= 0xFFFF) {
                units.push_back(char16_t(c));
            } else {
                units.push_back(char16_t(U16_LEAD(c)));
                units.push_back(char16_t(U16_TRAIL(c)));
            }
        },
        [&](uint8_t byte) { units.push_back(char16_t(kByteEscapeBase + byte)); });
    return units;
}

// A malformed name as it shows: U+FFFD for each byte outside every UTF-8 character.
std::string ShownName(std::string_view name)
{
    std::string shown;
    Decode(
        name, [&](UChar32, std::string_view bytes) { shown += bytes; }, [&](uint8_t) { shown += "\xEF\xBF\xBD"; });
    return shown;
}

struct Entry {
    uint32_t name; // offset of the name and its zero in the listing's bytes; ranks follow for ASCII
    uint16_t length;
    Kind kind;
    bool isLink;
    dev_t dev; // the folder's identity, for the menu's own path
    ino_t ino;
};

struct Listing {
    std::vector<char> bytes;
    std::vector<Entry> entries;
    std::vector<uint32_t> sidecars; // offsets in sidecarBytes of the names that "._NAME" files name
    std::string sidecarBytes;

    std::string_view NameOf(Entry const& e) const { return {bytes.data() + e.name, e.length}; }
};

// Names the collator finds equal: their case-folded UTF-16 units decide.
bool TieBreakLess(std::string_view a, std::string_view b)
{
    std::u16string const x = SortingUnits(a), y = SortingUnits(b);
    size_t const common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        UChar32 const p = u_foldCase(x[i], U_FOLD_CASE_DEFAULT), q = u_foldCase(y[i], U_FOLD_CASE_DEFAULT);
        if (p != q)
            return p < q;
    }
    return x.size() < y.size();
}

struct Less {
    Listing const& listing;
    bool operator()(Entry const& a, Entry const& b) const
    {
        char const* const bytes = listing.bytes.data();
        if (a.kind == Kind::kAscii && b.kind == Kind::kAscii) {
            int const order = std::memcmp(bytes + a.name + a.length + 1, bytes + b.name + b.length + 1,
                                          std::min(a.length, b.length));
            if (order != 0)
                return order < 0;
            if (a.length != b.length)
                return a.length < b.length;
            // Equal ranks throughout: the collator finds the names equal.
            return TieBreakLess(listing.NameOf(a), listing.NameOf(b));
        }
        std::string_view const x = listing.NameOf(a), y = listing.NameOf(b);
        UCollationResult order;
        UErrorCode status = U_ZERO_ERROR;
        if (a.kind != Kind::kMalformed && b.kind != Kind::kMalformed) {
            order = ucol_strcollUTF8(gCollator, x.data(), int32_t(x.size()), y.data(), int32_t(y.size()), &status);
        } else {
            std::u16string const p = SortingUnits(x), q = SortingUnits(y);
            order = ucol_strcoll(gCollator, reinterpret_cast<UChar const*>(p.data()), int32_t(p.size()),
                                 reinterpret_cast<UChar const*>(q.data()), int32_t(q.size()));
        }
        if (order != UCOL_EQUAL)
            return order == UCOL_LESS;
        return TieBreakLess(x, y);
    }
};

// ---- Listing.

uint32_t Get32(unsigned char const* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Whether the sidecar "._NAME" in dir sets the invisible flag of its Finder information.
bool SidecarSaysInvisible(int dir, std::string_view name)
{
    char path[NAME_MAX + 3] = "._";
    std::memcpy(path + 2, name.data(), name.size());
    path[name.size() + 2] = 0;
    int fd = openat(dir, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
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

// Calls take(line) for each line of the ".hidden" file in dir.
template <typename Take> void ForEachHiddenName(int dir, Take take)
{
    int fd = openat(dir, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st;
    std::string bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
    }
    close(fd);
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t last = end;
        if (last > start && bytes[last - 1] == '\r')
            --last;
        if (last > start)
            take(std::string_view(bytes.data() + start, last - start));
        start = end + 1;
    }
}

struct PathFolder {
    dev_t dev;
    ino_t ino;
};
PathFolder gPath[kDeepestLevel + 1];
int gPathDepth = 0;

bool IsInside(dev_t dev, ino_t ino)
{
    for (int i = 0; i < gPathDepth; ++i)
        if (gPath[i].dev == dev && gPath[i].ino == ino)
            return true;
    return false;
}

// The visible subfolders of the folder open as dir (on device dev) into listing, sorted.
void ListSubfolders(int dir, dev_t dev, Listing& listing)
{
    listing.bytes.clear();
    listing.entries.clear();
    listing.sidecars.clear();
    listing.sidecarBytes.clear();
    std::vector<char>& bytes = listing.bytes;
    bool hasHidden = false;
    alignas(8) char buffer[32768];
    for (;;) {
        long const count = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (count <= 0)
            break;
        for (long offset = 0; offset < count;) {
            auto const* d = reinterpret_cast<struct dirent64 const*>(buffer + offset);
            offset += d->d_reclen;
            char const* name = d->d_name;
            unsigned char type = d->d_type;
            if (name[0] == '.') {
                if (name[1] == '_' && name[2] != 0) {
                    listing.sidecars.push_back(uint32_t(listing.sidecarBytes.size()));
                    listing.sidecarBytes.append(name + 2, std::strlen(name + 2) + 1);
                }
                hasHidden = hasHidden || std::strcmp(name, ".hidden") == 0;
                continue;
            }
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type != DT_DIR && type != DT_LNK)
                continue;
            size_t const length = std::strlen(name);
            size_t const at = bytes.size();
            // The name with its zero, then room for its ranks.
            bytes.resize(at + 2 * length + 1);
            std::memcpy(&bytes[at], name, length + 1);
            Kind const kind = KindOf(name, length, &bytes[at + length + 1]);
            listing.entries.push_back(Entry{uint32_t(at), uint16_t(length), kind, type == DT_LNK, dev, d->d_ino});
        }
    }
    std::vector<Entry>& entries = listing.entries;
    if (!listing.sidecars.empty() || hasHidden) {
        std::vector<bool> hidden(entries.size(), false);
        // A small listing is searched in place; a large one through a table made once.
        std::unordered_map<std::string_view, size_t> position;
        if (entries.size() > 32)
            for (size_t i = 0; i < entries.size(); ++i)
                position.emplace(listing.NameOf(entries[i]), i);
        auto positionOf = [&](std::string_view name) -> size_t {
            if (!position.empty()) {
                auto const found = position.find(name);
                return found != position.end() ? found->second : entries.size();
            }
            for (size_t i = 0; i < entries.size(); ++i)
                if (listing.NameOf(entries[i]) == name)
                    return i;
            return entries.size();
        };
        for (uint32_t offset : listing.sidecars) {
            std::string_view const name(listing.sidecarBytes.data() + offset);
            size_t const i = positionOf(name);
            if (i < entries.size() && SidecarSaysInvisible(dir, name))
                hidden[i] = true;
        }
        if (hasHidden)
            ForEachHiddenName(dir, [&](std::string_view name) {
                size_t const i = positionOf(name);
                if (i < entries.size())
                    hidden[i] = true;
            });
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!hidden[i])
                entries[kept++] = entries[i];
        entries.resize(kept);
    }
    size_t kept = 0;
    for (Entry& entry : entries) {
        if (entry.isLink) {
            // One level: the link's target must itself be a folder, not another link.
            char target[4096];
            ssize_t const n = readlinkat(dir, bytes.data() + entry.name, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            struct stat st;
            if (fstatat(dir, target, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            entry.dev = st.st_dev;
            entry.ino = st.st_ino;
        }
        entries[kept++] = entry;
    }
    entries.resize(kept);
    std::sort(entries.begin(), entries.end(), Less{listing});
}

// ---- The menu.

Listing gListings[kDeepestLevel];

// The start of an item: in JSON its object up to the end of its title, else its indented title.
char* PutItemTitle(char* p, int depth, std::string_view title, bool first)
{
    if (!gJSON)
        return PutTerminal(PutIndent(p, depth), title);
    p = first ? Put(p, "{\"title\": \"") : Put(p, ", {\"title\": \"");
    return PutJSON(p, title);
}

void PutCommand(int depth, std::string_view title, int32_t id, bool first)
{
    char* p = PutItemTitle(Line(), depth, title, first);
    if (gJSON) {
        p = Put(p, "\", \"command\": ");
        p = PutDecimal(p, id);
        *p++ = '}';
    } else {
        p = Put(p, " [");
        p = PutDecimal(p, id);
        p = Put(p, "]\n");
    }
    Done(p);
}

// A submenu's head: its title, its open entry and the divider after it.
void PutSubmenuHead(int depth, std::string_view title, int32_t id, bool first)
{
    char* p = PutItemTitle(Line(), depth, title, first);
    if (gJSON) {
        p = Put(p, "\", \"submenu\": [{\"title\": \"Open \u201C");
        p = PutJSON(p, title);
        p = Put(p, "\u201D\", \"command\": ");
        p = PutDecimal(p, id);
        p = Put(p, "}, {\"title\": \"-\", \"command\": 0}");
    } else {
        p = Put(p, " >\n");
        p = PutIndent(p, depth + 1);
        p = Put(p, "Open \u201C");
        p = PutTerminal(p, title);
        p = Put(p, "\u201D [");
        p = PutDecimal(p, id);
        p = Put(p, "]\n");
        p = PutIndent(p, depth + 1);
        p = Put(p, "-\n");
    }
    Done(p);
}

void AddFolder(int parent, Listing const& from, Entry const& folder, int level, bool first)
{
    int32_t const id = gNextID++;
    std::string_view name = from.NameOf(folder);
    std::string shown;
    if (folder.kind == Kind::kMalformed) {
        shown = ShownName(name);
        name = shown;
    }
    if (level < kDeepestLevel && !IsInside(folder.dev, folder.ino)) {
        int const dir = openat(parent, from.bytes.data() + folder.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            Listing& listing = gListings[level];
            ListSubfolders(dir, folder.dev, listing);
            if (!listing.entries.empty()) {
                PutSubmenuHead(level, name, id, first);
                gPath[gPathDepth++] = PathFolder{folder.dev, folder.ino};
                for (Entry const& subfolder : listing.entries)
                    AddFolder(dir, listing, subfolder, level + 1, false);
                --gPathDepth;
                close(dir);
                if (gJSON)
                    Done(Put(Line(), "]}"));
                return;
            }
            close(dir);
        }
    }
    PutCommand(level, name, id, first);
}

} // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--json") == 0) {
        gJSON = true;
        ++arg;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: menu_floor [--json] FOLDER\n");
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    gCollator = ucol_open("", &status);
    if (U_FAILURE(status))
        return 1;
    ucol_setStrength(gCollator, UCOL_SECONDARY);
    // Names may come decomposed.
    ucol_setAttribute(gCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    BuildRanks();
    int const top = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (top < 0 || fstat(top, &st) != 0) {
        std::perror(argv[arg]);
        return 1;
    }
    gPath[gPathDepth++] = PathFolder{st.st_dev, st.st_ino};
    Listing& listing = gListings[0];
    ListSubfolders(top, st.st_dev, listing);
    if (gJSON)
        Done(Put(Line(), "{\"items\": ["));
    if (!listing.entries.empty()) {
        Done(gJSON ? Put(Line(), "{\"title\": \"Open Subfolder\", \"submenu\": [") : Put(Line(), "Open Subfolder >\n"));
        bool first = true;
        for (Entry const& folder : listing.entries) {
            AddFolder(top, listing, folder, 1, first);
            first = false;
        }
        if (gJSON)
            Done(Put(Line(), "], \"plugin\": \"com.veldrin.delvetree\"}"));
    }
    if (gJSON)
        Done(Put(Line(), "]}\n"));
    Flush();
    close(top);
    ucol_close(gCollator);
    return 0;
}
