// Times the menu build: `cmhost menu` against `find TREE -mindepth 1 -maxdepth 3 -type d` over
// the same generated trees, alternating the two, on a warm cache. Prints for each tree the
// medians, the ratio cmhost/find (the median of the ratios of runs taken side by side, so that
// a change in the machine's speed during the run moves both sides of a pair alike), cmhost's
// time per listed folder and its peak resident memory,
// then the start-up cost on a folder of 10 subfolders, and how the figures compare with the
// targets. Usage: menu_build [--runs N] [--sizes A,B,...] [--cmhost PATH] [--plugins DIR]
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

struct Shape {
    std::string name;
    int top, middle, bottom; // folders per level: top, per top folder, per middle folder
};

struct Run {
    double seconds;
    long maxRSSKiB;
    std::string output;
};

// Runs a program with stdout captured (or discarded) and stderr discarded; times it with a
// monotonic clock and takes its resource use from wait4.
Run RunTimed(std::vector<std::string> const& arguments, bool capture)
{
    std::string const outPath = fs::temp_directory_path() / ("menu_build-out-" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture ? outPath.c_str() : "/dev/null",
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
    Run run{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, std::string()};
    if (capture) {
        std::ifstream in(outPath);
        run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(outPath);
    }
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t const n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void WriteFile(fs::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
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

// The tree: shape.top folders, each with shape.middle, each with shape.bottom, plus what the
// menu must pass over: files beside the folders, links to folders and to files, sidecars (some
// marking folders invisible), .hidden lists, dot folders and folders below the third level.
void MakeTree(fs::path const& root, Shape const& shape)
{
    fs::create_directories(root);
    std::string const sidecarVisible = Sidecar(false), sidecarInvisible = Sidecar(true);
    for (int a = 0; a < shape.top; ++a) {
        fs::path const level1 = root / ("Folder " + std::to_string(a));
        fs::create_directory(level1);
        WriteFile(root / ("file " + std::to_string(a) + ".txt"), "x");
        for (int b = 0; b < shape.middle; ++b) {
            fs::path const level2 = level1 / ("sub" + std::to_string(b));
            fs::create_directory(level2);
            WriteFile(level1 / ("notes" + std::to_string(b)), "x");
            if (b % 3 == 0)
                WriteFile(level1 / ("._sub" + std::to_string(b)), sidecarVisible);
            for (int c = 0; c < shape.bottom; ++c) {
                std::string const name = (c % 2 ? "Leaf " : "leaf ") + std::to_string(c);
                fs::create_directory(level2 / name);
                if (c % 17 == 5)
                    WriteFile(level2 / ("._" + name), sidecarInvisible);
                if (c % 25 == 0)
                    fs::create_directory(level2 / name / "level four");
            }
            WriteFile(level2 / "data.bin", "xx");
            if (b % 4 == 1)
                fs::create_directory(level2 / ".cache");
        }
        if (a % 10 == 3 && shape.middle > 0) {
            fs::create_directory_symlink(level1 / "sub0", level1 / "link to sub0");
            fs::create_symlink(root / ("file " + std::to_string(a) + ".txt"), level1 / "link to a file");
        }
        if (a % 10 == 7 && shape.middle > 1)
            WriteFile(level1 / ".hidden", "sub1\n");
    }
}

long CountCommands(std::string const& menu)
{
    long count = 0;
    size_t start = 0;
    while (start < menu.size()) {
        size_t end = menu.find('\n', start);
        if (end == std::string::npos)
            end = menu.size();
        std::string const line = menu.substr(start, end - start);
        if (!line.empty() && line.back() == ']')
            ++count;
        start = end + 1;
    }
    return count;
}

struct Measure {
    double cmhost, find;
    double ratio; // the median of cmhost/find over the pairs of runs
    long maxRSSKiB;
    long commands;
    long findLines;
};

Measure Compare(std::string const& cmhost, std::string const& plugIns, fs::path const& tree, int runs)
{
    std::vector<std::string> const menu{cmhost, "menu", "--plugins", plugIns, tree.string()};
    std::vector<std::string> const find{"find", tree.string(), "-mindepth", "1", "-maxdepth", "3", "-type", "d"};
    Run const warm = RunTimed(menu, true);
    Run const warmFind = RunTimed(find, true);
    std::vector<double> cmhostTimes, findTimes, ratios;
    long rss = warm.maxRSSKiB;
    for (int i = 0; i < runs; ++i) {
        Run const m = RunTimed(menu, false);
        cmhostTimes.push_back(m.seconds);
        rss = std::max(rss, m.maxRSSKiB);
        findTimes.push_back(RunTimed(find, false).seconds);
        ratios.push_back(cmhostTimes.back() / findTimes.back());
    }
    return {Median(cmhostTimes), Median(findTimes), Median(ratios), rss, CountCommands(warm.output),
            long(std::count(warmFind.output.begin(), warmFind.output.end(), '\n'))};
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

// A three-level shape of about n folders: 10 folders in the middle level per top folder, about
// 100 below each middle folder for the large trees.
Shape ShapeFor(long n)
{
    if (n <= 1200)
        return {Grouped(n), std::max(1, int(n / 100)), 9, 10};
    int const top = std::max(1, int(n / 1000));
    return {Grouped(n), top, 10, std::max(1, int((n - top * 11) / (top * 10)))};
}

} // namespace

int main(int argc, char** argv)
{
    fs::path const self = fs::canonical("/proc/self/exe");
    std::string cmhost = (self.parent_path() / "cmhost").string();
    std::string plugIns = self.parent_path().parent_path().string();
    int runs = 7;
    std::vector<long> sizes{1000, 10000, 50000};
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--runs")
            runs = std::max(1, std::stoi(value()));
        else if (arg == "--sizes")
            sizes = ParseSizes(value());
        else if (arg == "--cmhost")
            cmhost = value();
        else if (arg == "--plugins")
            plugIns = value();
        else {
            std::fprintf(stderr, "usage: menu_build [--runs N] [--sizes A,B,...] [--cmhost PATH] [--plugins DIR]\n");
            return 2;
        }
    }
    if (!fs::exists(fs::path(plugIns) / "Delvetree.plugin")) {
        std::fprintf(stderr, "menu_build: no Delvetree.plugin in %s\n", plugIns.c_str());
        return 1;
    }
    char pattern[] = "/tmp/menu_build-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("menu_build: mkdtemp");
        return 1;
    }
    fs::path const work = pattern;

    std::vector<Shape> shapes;
    for (long n : sizes)
        shapes.push_back(ShapeFor(n));
    shapes.push_back({"2,000x5x3", 2000, 5, 3});

    std::printf("cmhost menu against find TREE -mindepth 1 -maxdepth 3 -type d: medians of %d alternating runs, "
                "warm cache; ratio: the median of the pairs' ratios\n\n",
                runs);
    std::printf("%-12s %9s %9s %11s %9s %7s %11s %12s\n", "tree", "listed", "find dirs", "cmhost ms", "find ms",
                "ratio", "us/folder", "peak RSS MiB");
    struct Row {
        Shape shape;
        Measure m;
    };
    std::vector<Row> rows;
    int status = 0;
    try {
        for (Shape const& shape : shapes) {
            fs::path const tree = work / ("tree-" + std::to_string(rows.size()));
            MakeTree(tree, shape);
            Measure const m = Compare(cmhost, plugIns, tree, runs);
            if (m.commands == 0)
                throw std::runtime_error("cmhost listed no folders of " + tree.string());
            rows.push_back({shape, m});
            std::printf("%-12s %9s %9s %11.1f %9.1f %7.2f %11.2f %12.1f\n", shape.name.c_str(),
                        Grouped(m.commands).c_str(), Grouped(m.findLines).c_str(), m.cmhost * 1e3, m.find * 1e3, m.ratio,
                        m.cmhost * 1e6 / double(std::max(1L, m.commands)), m.maxRSSKiB / 1024.0);
            std::fflush(stdout);
            fs::remove_all(tree);
        }
        fs::path const small = work / "small";
        for (int i = 0; i < 10; ++i)
            fs::create_directories(small / ("folder " + std::to_string(i)));
        Measure const startup = Compare(cmhost, plugIns, small, std::max(runs, 21));
        std::printf("\nstart-up, a folder of 10 subfolders: cmhost %.2f ms, find %.2f ms, ratio %.2f, peak RSS %.1f MiB\n",
                    startup.cmhost * 1e3, startup.find * 1e3, startup.ratio,
                    startup.maxRSSKiB / 1024.0);

        std::printf("\ntargets:\n");
        auto check = [](bool ok, std::string const& text) {
            std::printf("  %-6s %s\n", ok ? "met" : "MISSED", text.c_str());
        };
        for (Row const& row : rows) {
            double const ratio = row.m.ratio;
            if (row.shape.name == "2,000x5x3")
                check(ratio <= 2.0, "ratio at most 2.0 on the 2,000x5x3 tree (" + std::to_string(ratio) + ")");
            else if (row.m.commands >= 9000)
                check(ratio <= 1.0, "ratio at most 1.0 at " + row.shape.name + " folders (" + std::to_string(ratio) + ")");
        }
        if (rows.size() >= 2) {
            Row const* smallest = nullptr;
            Row const* largest = nullptr;
            for (Row const& row : rows) {
                if (row.shape.name == "2,000x5x3")
                    continue;
                if (smallest == nullptr || row.m.commands < smallest->m.commands)
                    smallest = &row;
                if (largest == nullptr || row.m.commands > largest->m.commands)
                    largest = &row;
            }
            if (smallest != nullptr && largest != nullptr && smallest != largest) {
                double const perSmall = smallest->m.cmhost / double(std::max(1L, smallest->m.commands));
                double const perLarge = largest->m.cmhost / double(std::max(1L, largest->m.commands));
                check(perLarge <= 1.3 * perSmall, "time per folder at " + largest->shape.name + " within 1.3 times that at " +
                                                      smallest->shape.name + " (" + std::to_string(perLarge / perSmall) + ")");
                check(largest->m.maxRSSKiB < 64 * 1024, "peak RSS at " + largest->shape.name + " under 64 MiB");
            }
        }
        check(startup.ratio <= 4,
              "start-up at most 4 times find's (" + std::to_string(startup.ratio) + ")");
    } catch (std::exception const& e) {
        std::fprintf(stderr, "menu_build: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
