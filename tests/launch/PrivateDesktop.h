#pragma once
// A private desktop for the whole test program, set up before the first test (GIO reads the
// desktop's folders once per process): its own applications folder and defaults, the system's
// content-type database and nothing else. Plain text opens with the desktop entry
// "delvetree-text.desktop", a recorder of its arguments; nothing opens other content.
#include "tests/support/RealPath.h"
#include "tests/support/TempDir.h"

#include <string>

namespace desktop {

TempDir const& Desktop();
std::string TextEntryPath();
// Where the text entry's recorder writes its arguments.
std::string TextRecordPath();

// A program that writes its arguments, one a line, to record; the file appears complete or
// not at all.
void WriteRecorder(TempDir const& dir, std::string const& relative, std::string const& record);
// The record once it is there; "(nothing recorded)" when it does not come.
std::string AwaitRecord(std::string const& record);
void WriteBundle(TempDir const& dir, std::string const& name, std::string const& keys);

} // namespace desktop
