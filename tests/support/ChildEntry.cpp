/*
 * Keeps a table of named functions and runs one of them as a googletest test in a child process.
 * Registration fills the table during static initialization. The child looks its name up,
 * registers that one test and filters the run to it, while the parent starts the child and reads
 * its exit status.
 */
#include "tests/support/ChildEntry.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

namespace {

// Built on first use, because registrations in other source files may run before a namespace-scope
// map here would be constructed.
std::map<std::string, ChildEntryBody>& Entries()
{
    static std::map<std::string, ChildEntryBody> entries;
    return entries;
}

class ChildEntryTest : public testing::Test {
public:
    explicit ChildEntryTest(ChildEntryBody body) : mBody(body) {}
    void TestBody() override { mBody(); }

private:
    ChildEntryBody mBody;
};

} // namespace

bool RegisterChildEntry(char const* name, ChildEntryBody body)
{
    // A repeated name gives false and keeps the earlier body.
    return Entries().emplace(name, body).second;
}

int RunRegisteredChildEntry(std::string const& name)
{
    auto const found = Entries().find(name);
    if (found == Entries().end()) {
        std::cerr << "no child entry point " << name << "\n";
        return 2;
    }
    ChildEntryBody const body = found->second;
    testing::RegisterTest("ChildEntry", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [body]() -> ChildEntryTest* { return new ChildEntryTest(body); });
    GTEST_FLAG_SET(filter, "ChildEntry." + name);
    return RUN_ALL_TESTS();
}

std::string CopyOfThisProgram(std::string const& bundle, std::string const& name)
{
    std::filesystem::path const contents = std::filesystem::path(bundle) / "Contents";
    std::filesystem::create_directories(contents / "MacOS");
    std::filesystem::create_directories(contents / "Resources");
    // The link leads to the running executable; copy_file throws when the target already exists.
    std::filesystem::copy_file("/proc/self/exe", contents / "MacOS" / name);
    return (contents / "MacOS" / name).string();
}

int RunChildEntry(std::string const& program, char const* name)
{
    ChildResult const result = RunChild({program, "--child", name});
    if (result.exitStatus != 0)
        std::cerr << "child entry point " << name << " in " << program << ":\n" << result.out << result.err;
    return result.exitStatus;
}
