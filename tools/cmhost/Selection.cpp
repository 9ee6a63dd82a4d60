#include "tools/cmhost/Selection.h"

#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

Selection::Selection()
{
    AEInitializeDesc(&mList);
}

Selection::~Selection()
{
    static_cast<void>(AEDisposeDesc(&mList)); // a destructor cannot report
}

bool Selection::Make(std::vector<std::string> const& paths, std::string& problem)
{
    static_cast<void>(AEDisposeDesc(&mList)); // the list is made anew below
    OSErr err = AECreateList(nullptr, 0, false, &mList);
    if (err != noErr) {
        problem = "cannot make the selection list (error " + std::to_string(err) + ")";
        return false;
    }
    for (std::string const& path : paths) {
        // The platform looks first: it waits on a file system that may stall only within its
        // budget, where a look of our own could wait without end.
        FSRef ref;
        OSStatus status = FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr);
        if (status == volOffLinErr)
            continue;
        if (status != noErr) {
            struct stat st;
            if (lstat(path.c_str(), &st) != 0)
                problem = path + ": " + std::strerror(errno);
            else
                problem = path + ": cannot be found (error " + std::to_string(status) + ")";
            return false;
        }
        AliasHandle alias = nullptr;
        err = FSNewAlias(nullptr, &ref, &alias);
        if (err != noErr || alias == nullptr) {
            problem = path + ": cannot make an alias record (error " + std::to_string(err) + ")";
            return false;
        }
        Handle const data = reinterpret_cast<Handle>(alias);
        err = AEPutPtr(&mList, 0, typeAlias, *data, GetHandleSize(data));
        DisposeHandle(data);
        if (err != noErr) {
            problem = path + ": cannot be put in the selection (error " + std::to_string(err) + ")";
            return false;
        }
    }
    return true;
}
