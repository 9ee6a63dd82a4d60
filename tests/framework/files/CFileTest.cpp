/*
 * Takes the file classes from opening to closing: CFile's position, size and errors, the exact
 * bytes CTextFile writes, and when CLogFile creates its file and adds to it. A CFSObject names the
 * item, and the file object built from it works on it once opened. Results are read back through
 * TempDir after the file is closed, so they show what reached the disk. The lost writes need a
 * mount of their own, and the log a copy of the program, beside whose bundle it is written.
 */
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "framework/files/CFile.h"
#include "framework/program/CLogFile.h"
#include "framework/program/CTextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ChildEntry.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/StallingMount.h"
#include "tests/support/TempDir.h"

namespace {

CFSObject Item(TempDir const& dir, char const* name)
{
    return CFSObject(CFSObject(CString(dir.Path().c_str())), CString(name));
}

} // namespace

TEST(CFile, ReadsWritesAndPositions)
{
    TempDir dir;
    dir.WriteFile("data", "0123456789");
    CFile file(Item(dir, "data"));
    EXPECT_FALSE(file.IsOpen());
    file.Close(); // closed: nothing happens
    file.Open(CFile::kReadWrite);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[16] = {};
    file.ReadBytes(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // With false the offset counts from the current position, so 3 bytes read and 2 more give 5;
    // with true, as below, it counts from the start.
    file.SetPosition(2, false);
    EXPECT_EQ(file.GetPosition(), 5);
    file.SetPosition(6, true);
    // Only 4 bytes follow position 6. The call throws, but those 4 are delivered and the position
    // moves to the end, so a caller that catches the error can still use them.
    EXPECT_EQ(CodeOf([&] { file.ReadBytes(buffer, 10); }), -39);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.GetPosition(), 10);
    file.WriteBytes("AB", 2);
    // Writing AB at position 10 made the file 12 bytes long; the cut to 4 leaves only 0123.
    file.SetSize(4);
    file.Flush();
    file.Close();
    EXPECT_EQ(dir.ReadFile("data"), "0123");

    CFile missing(Item(dir, "missing"));
    EXPECT_EQ(CodeOf([&] { missing.Open(CFile::kReadOnly); }), -43);
    EXPECT_FALSE(missing.IsOpen());
}

// A file system that takes the bytes and then cannot store them (a network mount whose server
// fails) says so only at the flush and the close: both throw, and the file is closed either way.
TEST(CFile, AFlushOrCloseThatLosesTheBytesThrows)
{
    TempDir dir;
    RunInPrivateMounts([&] {
        StallingMount mount(dir / "mnt", {"lossy:flushed", "lossy:closed"});
        ASSERT_TRUE(mount.Ready());
        CFSObject const folder(CString((dir / "mnt").c_str()));
        CFile flushed(CFSObject(folder, CString("flushed")));
        flushed.Open(CFile::kReadWrite);
        flushed.WriteBytes("lost", 4);
        EXPECT_EQ(CodeOf([&] { flushed.Flush(); }), -36);
        // A failed Flush does not close the file; that is still the caller's to do, here through
        // the destructor.
        EXPECT_TRUE(flushed.IsOpen());

        CFile closed(CFSObject(folder, CString("closed")));
        closed.Open(CFile::kReadWrite);
        closed.WriteBytes("lost", 4);
        EXPECT_EQ(CodeOf([&] { closed.Close(); }), -36);
        // A failed Close gives the file up all the same, so trying again reports nothing. Only the
        // first throw tells the caller of the loss.
        EXPECT_FALSE(closed.IsOpen());
        EXPECT_EQ(CodeOf([&] { closed.Close(); }), 0); // closed already: nothing to report
    });
}

TEST(CTextFile, WritesSystemTextNumbersAndSeparators)
{
    TempDir dir;
    CFSObject item = Item(dir, "text");
    item.CreateFile();
    {
        CTextFile text(item);
        text.Open(CFile::kReadWrite);
        text.WriteString(CString("caf\x8E"));
        text.WriteNumber(-42);
        text.WriteEOL(3);
        // Counts of zero and below write nothing: the three returns expected at the end all come
        // from WriteEOL(3).
        text.WriteEOL(0);
        text.WriteEOL(-1);
        text.WriteTab(2);
        CString wide(reinterpret_cast<unsigned char const*>("\xE2\x80\x83"), 3);
        // The character has no form in system text, so WriteString throws and leaves no part of it
        // in the file. WriteUnicode then writes its three UTF-8 bytes.
        EXPECT_EQ(CodeOf([&] { text.WriteString(wide); }), -50);
        text.WriteUnicode(wide);
    } // destroying an open file closes it
    EXPECT_EQ(dir.ReadFile("text"), "caf\x8E-42\r\r\r\t\t\xE2\x80\x83");
}

// Runs in a copy of this test program placed in a bundle, so that the log lands beside it.
CHILD_ENTRY(CLogFileWriteTwoObjects)
{
    {
        CLogFile log(CString("test-log.txt"));
        log.WriteMessage("first %d", 1);
    }
    // The first object is gone by now, so this one has to find the file on disk and add to it, not
    // start it afresh.
    CLogFile log(CString("test-log.txt"));
    log.WriteMessage("%s", "second");
}

TEST(CLogFile, AppendsAcrossObjectsAndRuns)
{
    TempDir dir;
    std::string const program = CopyOfThisProgram(dir / "Logger.app", "Logger");
    EXPECT_FALSE(std::filesystem::exists(dir / "test-log.txt"));
    ASSERT_EQ(RunChildEntry(program, "CLogFileWriteTwoObjects"), 0);
    ASSERT_EQ(RunChildEntry(program, "CLogFileWriteTwoObjects"), 0);
    EXPECT_EQ(dir.ReadFile("test-log.txt"), "first 1\rsecond\rfirst 1\rsecond\r");
}

TEST(CLogFile, NothingIsCreatedBeforeTheFirstLine)
{
    // Built in the test program itself and not in a copy, so a constructor that created the file
    // would leave it beside the real program.
    CLogFile log(CString("never-written.txt"));
    EXPECT_FALSE(log.GetFile().Exists());
    EXPECT_FALSE(log.IsOpen());
}
