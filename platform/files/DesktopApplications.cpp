// Launch Services on the desktop: the default application of an item through GIO's content
// types and application registry, and opening documents with an application.
#include "carbon/LaunchServices.h"

#include "carbon/MacErrors.h"
#include "files/Gio.h"
#include "files/LaunchServicesItems.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

// Spawn passes this to posix_spawn, so a started program inherits this process's environment.
extern char** environ;

using namespace platform::files;

namespace {

// The most that ContentTypeOf reads of a file; a shorter file simply gives fewer bytes.
constexpr size_t kSniffBytes = 4096;

// The content type of the item at path: "inode/directory" for a folder; for a file, GIO's guess
// from the name and the first bytes.
std::string ContentTypeOf(Gio const* gio, std::string const& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "inode/directory";
    std::vector<guchar> head(kSniffBytes);
    // Stays 0 when the file cannot be opened and becomes -1 when the read fails; in both cases, as
    // for an empty file, GIO guesses from the name alone.
    ssize_t got = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        got = read(fd, head.data(), head.size());
        close(fd);
    }
    gchar* type = gio->contentTypeGuess(path.c_str(), got > 0 ? head.data() : nullptr, got > 0 ? gsize(got) : 0,
                                        nullptr);
    // The guess is an allocation of its own, so it is copied before being freed. A null guess
    // becomes an empty string, which LSGetApplicationForItem answers with
    // kLSApplicationNotFoundErr.
    std::string result = type != nullptr ? type : "";
    gio->free(type);
    return result;
}

// Starts the program with the documents as its arguments, in a session of its own, without a
// shell; a thread of ours reaps it when it ends.
[[nodiscard]] OSStatus Spawn(std::string const& program, std::vector<std::string> const& documents)
{
    // The pointers refer to the caller's strings, which outlive the call. The program comes first
    // as argv[0] and a null pointer ends the array, as posix_spawn requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string const& document : documents)
        argv.push_back(const_cast<char*>(document.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno. It takes the program
    // as a path and does not search PATH.
    int const error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error == EACCES || error == EPERM ? kLSNoLaunchPermissionErr : kLSNoExecutableErr;
    // Without a wait the ended child would stay a zombie. The thread outlives this call, so it
    // holds pid by value, and it waits again when a signal interrupts it. noErr therefore means
    // that the program started, not that it ended well.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return noErr;
}

// Shared by LaunchDesktopEntry, on whose stack it lives, and the callback. LaunchDesktopEntry must
// not return between starting the launch and seeing done set, or the callback would write to a
// dead frame.
struct DesktopLaunch {
    Gio const* gio;
    bool done = false;
    bool launched = false;
};

// Runs inside mainContextIteration on the launching thread, so the flags need no lock. The finish
// call collects the result and may hand over an error, which is freed here; done ends the waiting
// loop whether or not the launch succeeded.
void DesktopLaunchFinished(GObject* app, GAsyncResult* result, gpointer data)
{
    auto* launch = static_cast<DesktopLaunch*>(data);
    GError* error = nullptr;
    launch->launched = launch->gio->appInfoLaunchURIsFinish(reinterpret_cast<GAppInfo*>(app), result, &error);
    if (error != nullptr)
        launch->gio->errorFree(error);
    launch->done = true;
}

// Launches the entry's application with the documents and waits for GIO's report: that it
// started, or for an application started over D-Bus, its reply.
[[nodiscard]] OSStatus LaunchDesktopEntry(std::string const& entry, std::vector<std::string> const& documents)
{
    Gio const* gio = LoadGio();
    if (gio == nullptr)
        return kLSApplicationNotFoundErr;
    GDesktopAppInfo* app = gio->desktopAppInfoNewFromFilename(entry.c_str());
    if (app == nullptr)
        return kLSNotAnApplicationErr;
    GList* uris = nullptr;
    bool named = true;
    for (std::string const& document : documents) {
        gchar* uri = gio->filenameToURI(document.c_str(), nullptr, nullptr);
        if (uri == nullptr) {
            // Only noted here, so that the URIs already made, the list and the application are
            // still released below before paramErr is returned.
            named = false;
            break;
        }
        // Prepending avoids walking the list for each document; the reversal after the loop
        // restores the caller's order.
        uris = gio->listPrepend(uris, uri);
    }
    uris = gio->listReverse(uris);
    DesktopLaunch launch{gio};
    if (named) {
        // GIO delivers the callback to the context that is the thread's default when the launch
        // starts, so the push must come first. With a private context, waiting here does not
        // dispatch sources attached to the global default context.
        GMainContext* context = gio->mainContextNew();
        gio->mainContextPushThreadDefault(context);
        gio->appInfoLaunchURIsAsync(reinterpret_cast<GAppInfo*>(app), uris, nullptr, nullptr, DesktopLaunchFinished,
                                    &launch);
        // TRUE makes each iteration block until something is ready, so the wait does not spin.
        while (!launch.done)
            gio->mainContextIteration(context, TRUE);
        gio->mainContextPopThreadDefault(context);
        gio->mainContextUnref(context);
    }
    // The list does not own its strings: each URI is freed first, then the list cells.
    for (GList* uri = uris; uri != nullptr; uri = uri->next)
        gio->free(uri->data);
    gio->listFree(uris);
    gio->objectUnref(app);
    if (!named)
        return paramErr;
    return launch.launched ? OSStatus(noErr) : OSStatus(kLSUnknownErr);
}

// Chooses the way to start by the kind of application: a bundle is resolved to its executable and
// spawned, a plain executable is spawned as it is, and a desktop entry goes through GIO. All
// documents go to a single launch.
[[nodiscard]] OSStatus OpenWith(std::string const& application, std::vector<std::string> const& documents)
{
    switch (KindOfApplication(application)) {
    case ApplicationKind::kBundle: {
        CFBundleRef bundle = CopyBundleWithInfo(application);
        if (bundle == nullptr)
            return kLSNotAnApplicationErr;
        // The URL comes from a Copy function and is owned here, so the bundle can be released
        // before the URL is used.
        CFURLRef executable = CFBundleCopyExecutableURL(bundle);
        CFRelease(bundle);
        if (executable == nullptr)
            return kLSNoExecutableErr;
        std::vector<UInt8> path(65536);
        // Passing true resolves the URL against its base, so Spawn gets an absolute path. The
        // result ends with a zero byte and can be read as a C string.
        Boolean const hasPath = CFURLGetFileSystemRepresentation(executable, true, path.data(), CFIndex(path.size()));
        CFRelease(executable);
        if (!hasPath)
            return kLSNoExecutableErr;
        return Spawn(reinterpret_cast<char const*>(path.data()), documents);
    }
    case ApplicationKind::kExecutable:
        return Spawn(application, documents);
    case ApplicationKind::kDesktopEntry:
        return LaunchDesktopEntry(application, documents);
    case ApplicationKind::kNone:
        break;
    }
    return kLSNotAnApplicationErr;
}

} // namespace

// Goes from the item's path to its content type, to GIO's default application for that type, and
// to the desktop entry file of that application, which is what the caller gets as a ref, a URL or
// both. The roles mask does not affect the choice.
OSStatus LSGetApplicationForItem(FSRef const* inItemRef, LSRolesMask, FSRef* outAppRef, CFURLRef* outAppURL)
{
    // Cleared before the other checks, so a caller that passes a URL pointer finds null there
    // after a failure.
    if (outAppURL != nullptr)
        *outAppURL = nullptr;
    if (inItemRef == nullptr || (outAppRef == nullptr && outAppURL == nullptr))
        return paramErr;
    std::string path;
    if (OSStatus status = PathOfRef(inItemRef, path))
        return status;
    Gio const* gio = LoadGio();
    if (gio == nullptr)
        return kLSApplicationNotFoundErr;
    std::string const type = ContentTypeOf(gio, path);
    if (type.empty())
        return kLSApplicationNotFoundErr;
    // FALSE also admits applications that take only file paths, not URIs.
    GAppInfo* app = gio->appInfoGetDefaultForType(type.c_str(), FALSE);
    if (app == nullptr)
        return kLSApplicationNotFoundErr;
    std::string entry;
    // GAppInfo is an interface, and only a GDesktopAppInfo has an entry file, so the type is
    // checked before the cast. The file name belongs to app and is copied before app is released.
    if (gio->typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(app), gio->desktopAppInfoGetType())) {
        if (char const* file = gio->desktopAppInfoGetFilename(reinterpret_cast<GDesktopAppInfo*>(app)))
            entry = file;
    }
    gio->objectUnref(app);
    FSRef ref;
    if (entry.empty() || FSPathMakeRef(reinterpret_cast<UInt8 const*>(entry.c_str()), &ref, nullptr) != noErr)
        return kLSApplicationNotFoundErr;
    if (outAppRef != nullptr)
        *outAppRef = ref;
    if (outAppURL != nullptr) {
        *outAppURL = CFURLCreateFromFSRef(kCFAllocatorDefault, &ref);
        if (*outAppURL == nullptr)
            return memFullErr;
    }
    return noErr;
}

// Resolves every document to a path before starting anything, so one bad ref means that nothing is
// launched. With an appRef, all documents go to that application at once, and having no documents
// just starts it.
OSStatus LSOpenFromRefSpec(LSLaunchFSRefSpec const* inLaunchSpec, FSRef* outLaunchedRef)
{
    if (inLaunchSpec == nullptr || (inLaunchSpec->numDocs > 0 && inLaunchSpec->itemRefs == nullptr))
        return paramErr;
    std::vector<std::string> documents;
    for (ItemCount i = 0; i < inLaunchSpec->numDocs; ++i) {
        std::string path;
        if (OSStatus status = PathOfRef(&inLaunchSpec->itemRefs[i], path))
            return status;
        documents.push_back(path);
    }
    if (inLaunchSpec->appRef == nullptr) {
        // Each document with its own default application.
        if (documents.empty())
            return paramErr;
        // One launch per document, even when several share an application. The first failure ends
        // the loop, and documents opened before it stay open.
        for (ItemCount i = 0; i < inLaunchSpec->numDocs; ++i) {
            FSRef app;
            if (OSStatus status = LSGetApplicationForItem(&inLaunchSpec->itemRefs[i], kLSRolesAll, &app, nullptr))
                return status;
            std::string application;
            if (OSStatus status = PathOfRef(&app, application))
                return status;
            if (OSStatus status = OpenWith(application, {documents[i]}))
                return status;
        }
        return noErr;
    }
    std::string application;
    if (OSStatus status = PathOfRef(inLaunchSpec->appRef, application))
        return status;
    if (OSStatus status = OpenWith(application, documents))
        return status;
    if (outLaunchedRef != nullptr)
        *outLaunchedRef = *inLaunchSpec->appRef;
    return noErr;
}
