// Times the menu build. Over generated trees it runs `cmhost menu`, menu_floor (the least program
// that prints the same menu: bench/menu_floor.cpp) and `find TREE -mindepth 1 -maxdepth 3 -type d`
// in turn on a warm cache, after checking that cmhost and the floor print the same menu byte for
// byte. Prints for each tree the medians, the ratios cmhost/floor and cmhost/find (each the
// median of the ratios of runs taken side by side, so that a change in the machine's speed during
// the run moves both sides of a pair alike), cmhost's time per listed folder and its peak resident
// memory; then a selection beside 30,000 files against the same selection in a small parent, the
// start-up cost on a folder of 10 subfolders, and which targets are met.
// Usage: menu_build [--runs N] [--sizes A,B,...] [--huge] [--cmhost PATH] [--floor PATH] [--plugins DIR]
//        menu_build --make-trees DIR [--sizes A,B,...]   only makes the trees in DIR
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace {

struct Run {
    double seconds;
    long maxRSSKiB;
};

// Runs a program with stdout written to the file outPath (or discarded when it is empty) and
// stderr discarded; times it with a monotonic clock and takes its resource use from wait4.
// A child's peak memory counts what its parent held when it was started, so outputs go to
// files and are read from there a line at a time: this program stays small.
Run RunTimed(std::vector<std::string> const& arguments, std::string const& outPath = std::string())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.empty() ? "/dev/null" : outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    auto const start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int const err = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(err));
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("wait4 failed");
    }
    auto const end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed on " + arguments.back());
    return Run{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// A file for one program's output, removed when it goes.
struct OutputFile {
    explicit OutputFile(std::string const& name)
        : path((fs::temp_directory_path() / ("menu_build-" + std::to_string(getpid()) + "-" + name)).string())
    {
    }
    ~OutputFile() { fs::remove(path); }
    std::string path;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t const n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Grouped(long n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string Fixed(double value, int decimals = 2)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Tree building with plain system calls: the large trees hold hundreds of thousands of items.
void MakeFolder(std::string const& path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
}

void WriteFile(std::string const& path, std::string const& content)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
        throw std::runtime_error("cannot write " + path);
    close(fd);
}

void MakeLink(std::string const& target, std::string const& path)
{
    if (symlink(target.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot link " + path);
}

// An AppleDouble sidecar with Finder info; invisible sets the Finder's invisible flag.
std::string Sidecar(bool invisible)
{
    std::string s = std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(16, '\0') +
                    std::string("\x00\x01\x00\x00\x00\x09\x00\x00\x00\x26\x00\x00\x00\x20", 14);
    std::string info(32, '\0');
    if (invisible)
        info[8] = '\x40';
    return s + info;
}

// A folder name: plain ASCII, or for one name in four (mixed) a name in accented Latin,
// Cyrillic, Greek, CJK, Arabic or Hebrew in turn, as people name their folders. The number keeps
// names in one folder apart under the collation.
std::string Name(std::string const& ascii, int n, bool mixed)
{
    static char const* const kOthers[] = {
        "Élan",        "Отчёт",   "Φωτογραφίες", "写真",   "مستندات", "מסמכים", "café", "папка",
        "Έγγραφα",     "資料",    "صور",         "תמונות", "Über",    "Фото",   "Μουσική", "音楽",
        "مشاريع 2024", "פרויקטים", "Ärzte",      "Проекты", "Ταξίδι",  "ダウンロード", "Ñandú", "ア.iota"};
    constexpr int kCount = int(sizeof kOthers / sizeof kOthers[0]);
    std::string const number = std::to_string(n);
    if (!mixed || n % 4 != 3)
        return ascii + " " + number;
    return std::string(kOthers[(n / 4) % kCount]) + " " + number;
}

struct Shape {
    std::string label;
    int top, middle, bottom; // folders per level: top, per top folder, per middle folder
    bool mixed; // names outside ASCII and files in every listed folder
};

// The tree: shape.top folders, each with shape.middle, each with shape.bottom, plus what the
// menu must pass over: files beside the folders, links to folders and to files, sidecars (some
// marking folders invisible), .hidden lists, dot folders and folders below the third level.
void MakeTree(std::string const& root, Shape const& shape)
{
    MakeFolder(root);
    std::string const sidecarVisible = Sidecar(false), sidecarInvisible = Sidecar(true);
    // Files in each folder of the first level and of the second.
    int const files1 = shape.mixed ? 4 : shape.middle, files2 = shape.mixed ? 4 : 1;
    for (int a = 0; a < shape.top; ++a) {
        std::string const level1Name = Name(a % 2 ? "Folder" : "folder", a, shape.mixed);
        std::string const level1 = root + "/" + level1Name;
        MakeFolder(level1);
        // Files beside the first 2,000 folders only, so that a folder of many folders keeps them
        // within the 32,767 positions of a listing.
        if (a < 2000)
            WriteFile(root + "/file " + std::to_string(a) + ".txt", "x");
        for (int f = 0; f < files1; ++f)
            WriteFile(level1 + "/notes" + std::to_string(f) + ".txt", "x");
        std::string firstSub;
        for (int b = 0; b < shape.middle; ++b) {
            std::string const subName = Name("sub", b, shape.mixed);
            std::string const level2 = level1 + "/" + subName;
            if (b == 0)
                firstSub = level2;
            MakeFolder(level2);
            if (b % 3 == 0)
                WriteFile(level1 + "/._" + subName, sidecarVisible);
            for (int c = 0; c < shape.bottom; ++c) {
                std::string const name = Name(c % 2 ? "Leaf" : "leaf", c, shape.mixed);
                MakeFolder(level2 + "/" + name);
                if (c % 17 == 5)
                    WriteFile(level2 + "/._" + name, sidecarInvisible);
                if (c % 25 == 0)
                    MakeFolder(level2 + "/" + name + "/level four");
            }
            for (int f = 0; f < files2; ++f)
                WriteFile(level2 + "/data" + std::to_string(f) + ".bin", "xx");
            if (b % 4 == 1)
                MakeFolder(level2 + "/.cache");
        }
        if (a % 10 == 3 && shape.middle > 0) {
            MakeLink(firstSub, level1 + "/link to sub0");
            MakeLink(root + "/file 3.txt", level1 + "/link to a file");
        }
        if (a % 10 == 7 && shape.middle > 1)
            WriteFile(level1 + "/.hidden", Name("sub", 1, shape.mixed) + "\n");
    }
}

// The commands of a menu file: its lines that end in "]".
long CountCommands(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.back() == ']')
            ++count;
    return count;
}

// Whether two files hold the same bytes.
bool SameBytes(std::string const& a, std::string const& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(65536), q(65536);
    for (;;) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0)
            return false;
        if (x.gcount() == 0)
            return true;
    }
}

// Where two menu files first differ, as a line number and the two lines.
std::string FirstDifference(std::string const& a, std::string const& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::string p, q;
    for (long line = 1;; ++line) {
        bool const more = bool(std::getline(x, p)), moreToo = bool(std::getline(y, q));
        if (!more)
            p = "(end)";
        if (!moreToo)
            q = "(end)";
        if (p != q || !more || !moreToo)
            return "line " + std::to_string(line) + ": cmhost \"" + p + "\", floor \"" + q + "\"";
    }
}

struct Tools {
    std::string cmhost, floor, plugIns;
    int runs;
};

struct Measure {
    double cmhost = 0, floor = 0, find = 0;
    double floorRatio = 0, findRatio = 0; // medians of the pairs' ratios
    long maxRSSKiB = 0, floorRSSKiB = 0;
    long commands = 0;
    bool sameMenu = false; // text and JSON
    std::string difference;
};

std::vector<std::string> MenuCommand(Tools const& tools, std::string const& path, bool json = false)
{
    if (json)
        return {tools.cmhost, "menu", "--json", "--plugins", tools.plugIns, path};
    return {tools.cmhost, "menu", "--plugins", tools.plugIns, path};
}

std::vector<std::string> FloorCommand(Tools const& tools, std::string const& path, bool json = false)
{
    if (json)
        return {tools.floor, "--json", path};
    return {tools.floor, path};
}

// About how long cmhost's runs on one tree should take in all.
constexpr double kTimedSeconds = 0.5;

Measure Compare(Tools const& tools, std::string const& tree, int runs)
{
    std::vector<std::string> const menu = MenuCommand(tools, tree);
    std::vector<std::string> const floor = FloorCommand(tools, tree);
    std::vector<std::string> const find{"find", tree, "-mindepth", "1", "-maxdepth", "3", "-type", "d"};
    Measure m;
    {
        // The JSON form first, then the text form, whose runs also warm the cache for the timing.
        OutputFile const menuOut("cmhost"), floorOut("floor");
        RunTimed(MenuCommand(tools, tree, true), menuOut.path);
        RunTimed(FloorCommand(tools, tree, true), floorOut.path);
        m.sameMenu = SameBytes(menuOut.path, floorOut.path);
        if (!m.sameMenu)
            m.difference = "JSON: " + FirstDifference(menuOut.path, floorOut.path);
    }
    OutputFile const menuOut("cmhost"), floorOut("floor");
    Run const warm = RunTimed(menu, menuOut.path);
    Run const warmFloor = RunTimed(floor, floorOut.path);
    RunTimed(find);
    if (m.sameMenu && !SameBytes(menuOut.path, floorOut.path)) {
        m.sameMenu = false;
        m.difference = "text: " + FirstDifference(menuOut.path, floorOut.path);
    }
    m.commands = CountCommands(menuOut.path);
    m.maxRSSKiB = warm.maxRSSKiB;
    m.floorRSSKiB = warmFloor.maxRSSKiB;
    std::vector<double> cmhostTimes, floorTimes, findTimes, floorRatios, findRatios;
    // A tree that takes little time gets more rounds, up to five times as many, so that a
    // moment's noise on the shared machine moves its median less.
    int const rounds = std::max(runs, std::min(5 * runs, int(kTimedSeconds / std::max(warm.seconds, 1e-4))));
    for (int i = 0; i < rounds; ++i) {
        // Which of the two runs first alternates from round to round, so that whatever a run
        // leaves behind for the next one (caches, the processor's clock) favours neither.
        Run c{}, f{};
        if (i % 2 == 0) {
            c = RunTimed(menu);
            f = RunTimed(floor);
        } else {
            f = RunTimed(floor);
            c = RunTimed(menu);
        }
        double const d = RunTimed(find).seconds;
        cmhostTimes.push_back(c.seconds);
        floorTimes.push_back(f.seconds);
        findTimes.push_back(d);
        floorRatios.push_back(c.seconds / f.seconds);
        findRatios.push_back(c.seconds / d);
        m.maxRSSKiB = std::max(m.maxRSSKiB, c.maxRSSKiB);
        m.floorRSSKiB = std::max(m.floorRSSKiB, f.maxRSSKiB);
    }
    m.cmhost = Median(cmhostTimes);
    m.floor = Median(floorTimes);
    m.find = Median(findTimes);
    m.floorRatio = Median(floorRatios);
    m.findRatio = Median(findRatios);
    return m;
}

// cmhost on two selections in turn: the median times and the median of the pairs' ratios a/b.
struct Pair {
    double a, b, ratio;
};

Pair ComparePaths(Tools const& tools, std::string const& a, std::string const& b, int runs)
{
    OutputFile const outA("a"), outB("b");
    RunTimed(MenuCommand(tools, a), outA.path);
    RunTimed(MenuCommand(tools, b), outB.path);
    if (!SameBytes(outA.path, outB.path) || CountCommands(outA.path) == 0)
        throw std::runtime_error("the selections " + a + " and " + b + " give different menus");
    std::vector<double> timesA, timesB, ratios;
    for (int i = 0; i < runs; ++i) {
        double x, y;
        if (i % 2 == 0) {
            x = RunTimed(MenuCommand(tools, a)).seconds;
            y = RunTimed(MenuCommand(tools, b)).seconds;
        } else {
            y = RunTimed(MenuCommand(tools, b)).seconds;
            x = RunTimed(MenuCommand(tools, a)).seconds;
        }
        timesA.push_back(x);
        timesB.push_back(y);
        ratios.push_back(x / y);
    }
    return {Median(timesA), Median(timesB), Median(ratios)};
}

std::vector<long> ParseSizes(std::string const& text)
{
    std::vector<long> sizes;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        sizes.push_back(std::stol(text.substr(start, end - start)));
        start = end + 1;
    }
    return sizes;
}

// A three-level shape of about n listed folders: 10 in the middle level per top folder, about
// 100 below each middle folder for the large trees; in ASCII names, or mixed.
Shape WideShape(long n, bool mixed)
{
    std::string const label = Grouped(n) + (mixed ? " mixed 10x98" : " ASCII");
    if (n <= 1200)
        return {label, std::max(1, int(n / 100)), 9, 10, mixed};
    int const top = std::max(1, int(n / 1000));
    return {label, top, 10, std::max(1, int((n - top * 11) / (top * 10))), mixed};
}

// A 10 x 5 fan-out of about n listed folders with mixed names and files in every listed folder.
Shape FanOutShape(long n)
{
    return {Grouped(n) + " mixed", std::max(1, int(n / 61)), 10, 5, true};
}

// The series a tree belongs to, for the targets that name one.
enum class Series { kAscii, kWide, kFanOut, kOther };

struct Row {
    Shape shape;
    Series series;
    long size; // the folders the shape was made for
    Measure m;
};

} // namespace

int main(int argc, char** argv)
{
    // cmhost's texts follow the locale; the floor prints the C locale's.
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    unsetenv("LANGUAGE");
    fs::path const self = fs::canonical("/proc/self/exe");
    Tools tools{(self.parent_path() / "cmhost").string(), (self.parent_path() / "menu_floor").string(),
                self.parent_path().parent_path().string(), 7};
    std::vector<long> asciiSizes{1000, 10000, 50000};
    std::vector<long> wideSizes{10000, 50000};
    std::vector<long> fanOutSizes{10000, 50000, 200000};
    constexpr long kHuge = 1000000;
    bool huge = false;
    std::string treesOnly; // with --make-trees DIR: only make the trees there, to look at them
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--runs")
            tools.runs = std::max(1, std::stoi(value()));
        else if (arg == "--sizes")
            asciiSizes = wideSizes = fanOutSizes = ParseSizes(value());
        else if (arg == "--huge")
            huge = true;
        else if (arg == "--cmhost")
            tools.cmhost = value();
        else if (arg == "--floor")
            tools.floor = value();
        else if (arg == "--plugins")
            tools.plugIns = value();
        else if (arg == "--make-trees")
            treesOnly = value();
        else {
            std::fprintf(stderr, "usage: menu_build [--runs N] [--sizes A,B,...] [--huge] [--cmhost PATH] "
                                 "[--floor PATH] [--plugins DIR] [--make-trees DIR]\n");
            return 2;
        }
    }
    if (huge && std::find(fanOutSizes.begin(), fanOutSizes.end(), kHuge) == fanOutSizes.end())
        fanOutSizes.push_back(kHuge);
    if (!fs::exists(fs::path(tools.plugIns) / "Delvetree.plugin")) {
        std::fprintf(stderr, "menu_build: no Delvetree.plugin in %s\n", tools.plugIns.c_str());
        return 1;
    }
    char pattern[] = "/tmp/menu_build-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("menu_build: mkdtemp");
        return 1;
    }
    std::string const work = pattern;
    int const runs = tools.runs;

    struct Planned {
        Shape shape;
        Series series;
        long size;
    };
    std::vector<Planned> shapes;
    for (long n : asciiSizes)
        shapes.push_back({WideShape(n, false), Series::kAscii, n});
    shapes.push_back({{"2,000x5x3", 2000, 5, 3, false}, Series::kOther, 0});
    for (long n : wideSizes)
        shapes.push_back({WideShape(n, true), Series::kWide, n});
    for (long n : fanOutSizes)
        shapes.push_back({FanOutShape(n), Series::kFanOut, n});
    shapes.push_back({{"30,000 in one", 30000, 0, 0, true}, Series::kOther, 30000});

    if (!treesOnly.empty()) {
        MakeFolder(treesOnly);
        for (size_t i = 0; i < shapes.size(); ++i)
            MakeTree(treesOnly + "/tree-" + std::to_string(i), shapes[i].shape);
        fs::remove_all(work);
        return 0;
    }
    std::printf("cmhost menu against menu_floor (the same menu, least work) and find TREE -mindepth 1 -maxdepth 3 "
                "-type d:\nmedians of %d runs (up to %d on a quick tree), cmhost and the floor first in turn, warm "
                "cache; ratios: the median of the ratios of runs side by side\n\n",
                runs, 5 * runs);
    std::printf("%-18s %9s %10s %9s %8s %7s %7s %9s %8s %8s\n", "tree", "listed", "cmhost ms", "floor ms", "find ms",
                "/floor", "/find", "us/folder", "RSS MiB", "floor MiB");
    std::vector<Row> rows;
    int status = 0;
    try {
        for (Planned const& planned : shapes) {
            std::string const tree = work + "/tree-" + std::to_string(rows.size());
            MakeTree(tree, planned.shape);
            Measure const m = Compare(tools, tree, runs);
            if (m.commands == 0)
                throw std::runtime_error("cmhost listed no folders of " + tree);
            rows.push_back({planned.shape, planned.series, planned.size, m});
            std::printf("%-18s %9s %10.1f %9.1f %8.1f %7.2f %7.2f %9.2f %8.1f %8.1f\n", planned.shape.label.c_str(),
                        Grouped(m.commands).c_str(), m.cmhost * 1e3, m.floor * 1e3, m.find * 1e3, m.floorRatio,
                        m.findRatio, m.cmhost * 1e6 / double(m.commands), m.maxRSSKiB / 1024.0,
                        m.floorRSSKiB / 1024.0);
            if (!m.sameMenu)
                std::printf("  cmhost and the floor print different menus: %s\n", m.difference.c_str());
            std::fflush(stdout);
            fs::remove_all(tree);
        }

        // The same small selection inside a folder of 30,000 files and inside a folder of its own.
        std::string const crowded = work + "/crowded", lone = work + "/lone";
        MakeFolder(crowded);
        MakeFolder(lone);
        for (int i = 0; i < 30000; ++i)
            WriteFile(crowded + "/" + Name("file", i, true) + ".txt", "x");
        Shape const small{"selection", 10, 5, 2, true};
        MakeTree(crowded + "/Selected", small);
        MakeTree(lone + "/Selected", small);
        Pair const selection = ComparePaths(tools, crowded + "/Selected", lone + "/Selected", std::max(runs, 11));
        std::printf("\nselection beside 30,000 files: %.2f ms, in a small parent: %.2f ms, ratio %.2f\n",
                    selection.a * 1e3, selection.b * 1e3, selection.ratio);
        fs::remove_all(crowded);
        fs::remove_all(lone);

        std::string const startupTree = work + "/small";
        MakeFolder(startupTree);
        for (int i = 0; i < 10; ++i)
            MakeFolder(startupTree + "/folder " + std::to_string(i));
        Measure const startup = Compare(tools, startupTree, std::max(runs, 21));
        std::printf("start-up, a folder of 10 subfolders: cmhost %.2f ms, floor %.2f ms, find %.2f ms, "
                    "cmhost/floor %.2f, peak RSS %.1f MiB (floor %.1f MiB)\n",
                    startup.cmhost * 1e3, startup.floor * 1e3, startup.find * 1e3, startup.floorRatio,
                    startup.maxRSSKiB / 1024.0, startup.floorRSSKiB / 1024.0);

        // The cost of each folder added between two trees of the mixed fan-out.
        auto fanOut = [&](long size) -> Row const* {
            for (Row const& row : rows)
                if (row.series == Series::kFanOut && row.size == size)
                    return &row;
            return nullptr;
        };
        auto slope = [](Row const* from, Row const* to) {
            return (to->m.cmhost - from->m.cmhost) / double(std::max(1L, to->m.commands - from->m.commands));
        };
        std::printf("cost per added folder on the mixed fan-out:");
        for (size_t k = 1; k < fanOutSizes.size(); ++k) {
            Row const *from = fanOut(fanOutSizes[k - 1]), *to = fanOut(fanOutSizes[k]);
            if (from != nullptr && to != nullptr)
                std::printf("%s %s to %s %.2f us", k > 1 ? "," : "", Grouped(from->size).c_str(),
                            Grouped(to->size).c_str(), slope(from, to) * 1e6);
        }
        std::printf("\n");

        std::printf("\ntargets:\n");
        auto check = [](bool ok, std::string const& text) {
            std::printf("  %-6s %s\n", ok ? "met" : "MISSED", text.c_str());
        };
        bool allSame = startup.sameMenu;
        for (Row const& row : rows)
            allSame = allSame && row.m.sameMenu;
        check(allSame, "cmhost prints the floor's menu, text and JSON, on every tree");
        for (Row const& row : rows)
            check(row.m.floorRatio <= 1.2,
                  "cmhost/floor at most 1.2 on " + row.shape.label + " (" + Fixed(row.m.floorRatio) + ")");
        for (Row const& row : rows) {
            if (row.m.commands >= 10000 * 9 / 10)
                check(row.m.findRatio <= 1.0,
                      "cmhost/find at most 1.0 on " + row.shape.label + " (" + Fixed(row.m.findRatio) + ")");
        }
        check(selection.ratio <= 1.5, "selection beside 30,000 files at most 1.5 times the same in a small parent (" +
                                          Fixed(selection.ratio) + ")");
        check(startup.floorRatio <= 1.2, "start-up at most 1.2 times the floor's (" + Fixed(startup.floorRatio) + ")");
        for (Row const& row : rows) {
            long const mostMiB = row.series == Series::kAscii && row.size == 50000       ? 32
                                 : row.series != Series::kAscii && row.size == 50000     ? 20
                                 : row.series == Series::kFanOut && row.size == 200000   ? 32
                                 : row.series == Series::kFanOut && row.size == kHuge    ? 128
                                                                                         : 0;
            if (mostMiB > 0)
                check(row.m.maxRSSKiB <= mostMiB * 1024, "peak RSS at most " + std::to_string(mostMiB) + " MiB on " +
                                                             row.shape.label + " (" +
                                                             Fixed(row.m.maxRSSKiB / 1024.0, 1) + ")");
        }
        Row const *at10k = fanOut(10000), *at50k = fanOut(50000), *at200k = fanOut(200000), *at1M = fanOut(kHuge);
        if (at10k && at50k && at200k && at1M) {
            double const early = slope(at10k, at50k), late = slope(at200k, at1M);
            check(late <= 1.1 * early, "cost per added folder from " + at200k->shape.label + " to " +
                                           at1M->shape.label + " within 1.1 times that from " +
                                           at10k->shape.label + " to " + at50k->shape.label + " (" +
                                           Fixed(late * 1e6) + " against " + Fixed(early * 1e6) + " us, " +
                                           Fixed(late / early) + ")");
        }
        if (!allSame)
            status = 1;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "menu_build: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
