#pragma once
// Pieces of a test that must run in a process of their own (a copy of the test program placed
// in a bundle, say). A test program started as "PROGRAM --child NAME" runs only the entry point
// NAME, with the usual checks, and exits with status 0 when they all pass; a normal run neither
// lists nor runs entry points, since they are not tests. The test program's main (TestMain.cpp)
// makes the choice before any test runs.
//
//     CHILD_ENTRY(WritesTheLog) { ... EXPECT_EQ(...); }
//     EXPECT_EQ(RunChildEntry(copyOfTheProgram, "WritesTheLog"), 0);
#include <string>

using ChildEntryBody = void (*)();

// Adds an entry point; CHILD_ENTRY calls it while the program starts.
bool RegisterChildEntry(char const* name, ChildEntryBody body);

// Runs the entry point NAME as the program's only test; the exit status for main.
int RunRegisteredChildEntry(std::string const& name);

// Copies this test program into a new bundle folder BUNDLE as Contents/MacOS/NAME, with an
// empty Contents/Resources beside it, and returns the copy's path: a program of that bundle.
std::string CopyOfThisProgram(std::string const& bundle, std::string const& name);

// Starts PROGRAM (this test program or a copy of it) to run the entry point NAME and returns
// its exit status, -1 when it did not exit normally. What a failing child wrote is passed on to
// this program's standard error.
int RunChildEntry(std::string const& program, char const* name);

#define CHILD_ENTRY(name)                                                                       \
    static void name##ChildEntry();                                                             \
    [[maybe_unused]] static bool const name##ChildEntryAdded =                                  \
        RegisterChildEntry(#name, &name##ChildEntry);                                           \
    static void name##ChildEntry()
