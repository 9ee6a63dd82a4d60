#include "tests/support/PrivateSession.h"
#include "tests/support/SessionFolders.h"
#include "tests/support/TempDir.h"

#include <unistd.h>

namespace {

class PrivateSession {
public:
    PrivateSession() : mCreator(getpid()), mFolder(new TempDir)
    {
        UseSessionFolders(mFolder->Path());
        mHome = *mFolder / "home";
    }

    ~PrivateSession()
    {
        // A forked child that exits through exit() must not take the folder away from its parent.
        if (getpid() == mCreator)
            delete mFolder;
    }

    std::string const& Home() const { return mHome; }

private:
    pid_t mCreator;
    TempDir* mFolder;
    std::string mHome;
};

PrivateSession const sSession;

} // namespace

std::string const& PrivateHome()
{
    return sSession.Home();
}
