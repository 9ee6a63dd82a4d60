// The XML resource parser over arbitrary bytes into a fresh store, in either variant of the
// framework, followed by the lookups the deliverables make. The program variant's messages go
// to "xml-log.txt" beside this program, which is emptied after every input; the plug-in
// variant's go to the debug log, pointed at /dev/null. Whatever the bytes, the lookups must
// keep working.
#include "fuzz/FuzzInput.h"

#include "framework/core/CException.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XResourceParser.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

std::string sLogPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("PLATFORM_DEBUG_LOG", "/dev/null", 1);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, size_t(n));
        sLogPath = path.substr(0, path.rfind('/') + 1) + "xml-log.txt";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    XResourceData store;
    try {
        XResourceParser parser;
        parser.ParseText(store, data, long(size));
    } catch (CException const&) {
        // A message that cannot be written ends the parse; what was stored stays.
    }
    // Whatever the file held, every lookup works, and every text found has a platform string.
    try {
        for (char const* key : {"install_intro", "fw_disk_full", "dv_menu_text", ""})
            store.GetString(CString(key)).GetCFString();
        for (XMenu const& menu : store.GetMenuBar())
            menu.title.GetCFString();
        store.GetMenu(CString("file")).title.GetCFString();
        store.GetWindow(CString("about")).title.GetCFString();
    } catch (CException const&) {
        FuzzFail("a lookup failed after a parse");
    }
    if (!sLogPath.empty())
        truncate(sLogPath.c_str(), 0);
    return 0;
}
