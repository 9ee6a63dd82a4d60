// The generic scripting component: a compiled script is a script text run by the interpreter its
// "#!" line names (or /bin/sh), from a private temporary file, as a child process.
#include "carbon/ChildProcesses.h"
#include "carbon/Components.h"
#include "carbon/MacErrors.h"
#include "carbon/OSA.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

struct ComponentInstanceRecord {
    std::set<OSAID> scriptIDs; // results handed out and not yet disposed of
    OSAID nextID = 1;
};

namespace {

// Only the instances in this set are open; anything else is refused, not dereferenced. The
// platform's thread only (docs/platform.md, "Threads").
std::set<ComponentInstance>& OpenInstances()
{
    static auto* instances = new std::set<ComponentInstance>;
    return *instances;
}

bool IsOpen(ComponentInstance instance)
{
    return instance != nullptr && OpenInstances().count(instance) != 0;
}

// The interpreter and its optional single argument from a "#!" line: the rest of the line after
// the program name, trimmed, is one argument, as the kernel takes it. errOSAScriptError for a
// "#!" line without a program.
[[nodiscard]] OSAError Interpreter(std::string const& script, std::string& program, std::string& argument)
{
    program = "/bin/sh";
    argument.clear();
    if (script.compare(0, 2, "#!") != 0)
        return noErr;
    size_t end = script.find('\n');
    std::string line = script.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t start = 0;
    while (start < line.size() && isSpace(line[start]))
        ++start;
    size_t stop = start;
    while (stop < line.size() && !isSpace(line[stop]))
        ++stop;
    program = line.substr(start, stop - start);
    while (stop < line.size() && isSpace(line[stop]))
        ++stop;
    size_t last = line.size();
    while (last > stop && isSpace(line[last - 1]))
        --last;
    argument = line.substr(stop, last - stop);
    return program.empty() ? OSAError(errOSAScriptError) : OSAError(noErr);
}

// Writes the script to a new file that only this user can read, write and run;
// errOSASystemError when it cannot be written.
[[nodiscard]] OSAError WriteScriptFile(std::string const& script, std::string& path)
{
    char const* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/osa-script-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return errOSASystemError;
    path = name.data();
    bool ok = fchmod(fd, 0700) == 0;
    for (size_t done = 0; ok && done < script.size();) {
        ssize_t n = write(fd, script.data() + done, script.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(path.c_str());
    return ok ? OSAError(noErr) : OSAError(errOSASystemError);
}

} // namespace

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType)
{
    if (componentType != kOSAComponentType || componentSubType != kOSAGenericScriptingComponentSubtype)
        return nullptr;
    auto* instance = new ComponentInstanceRecord;
    OpenInstances().insert(instance);
    return instance;
}

OSErr CloseComponent(ComponentInstance aComponentInstance)
{
    if (!IsOpen(aComponentInstance))
        return OSErr(badComponentInstance);
    OpenInstances().erase(aComponentInstance);
    delete aComponentInstance;
    return noErr;
}

OSAError OSALoadExecute(ComponentInstance scriptingComponent, AEDesc const* scriptData, OSAID contextID,
                        SInt32, OSAID* resultingScriptValueID)
{
    if (resultingScriptValueID)
        *resultingScriptValueID = kOSANullScript;
    if (!IsOpen(scriptingComponent))
        return badComponentInstance;
    if (scriptData == nullptr || scriptData->descriptorType != typeOSAGenericStorage)
        return errOSABadStorageType;
    if (contextID != kOSANullScript && scriptingComponent->scriptIDs.count(contextID) == 0)
        return errOSAInvalidID;

    Size const size = AEGetDescDataSize(scriptData);
    std::string script(size_t(size > 0 ? size : 0), '\0');
    if (size > 0 && AEGetDescData(scriptData, &script[0], size) != noErr)
        return errOSACorruptData;

    std::string program;
    std::string argument;
    if (OSAError err = Interpreter(script, program, argument))
        return err;
    std::string path;
    if (OSAError err = WriteScriptFile(script, path))
        return err;
    std::vector<char const*> argv = {program.c_str()};
    if (!argument.empty())
        argv.push_back(argument.c_str());
    argv.push_back(path.c_str());
    argv.push_back(nullptr);
    SInt32 const status = PlatformSpawnAndWait(program.c_str(), argv.data());
    unlink(path.c_str());
    if (status != 0)
        return errOSAScriptError;

    OSAID const id = scriptingComponent->nextID++;
    scriptingComponent->scriptIDs.insert(id);
    if (resultingScriptValueID)
        *resultingScriptValueID = id;
    return noErr;
}

OSAError OSADispose(ComponentInstance scriptingComponent, OSAID scriptID)
{
    if (!IsOpen(scriptingComponent))
        return badComponentInstance;
    if (scriptID == kOSANullScript)
        return noErr;
    if (scriptingComponent->scriptIDs.erase(scriptID) == 0)
        return errOSAInvalidID;
    return noErr;
}
