#pragma once
// A stand-in for a file manager on a session bus: it owns org.freedesktop.FileManager1 and
// records the folders that ShowFolders is asked to show. It serves the bus on a thread of its
// own while it exists.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

class StandInFileManager {
public:
    ~StandInFileManager();

    // Connects to the bus and takes the name; false when that fails.
    bool Start(std::string const& busAddress);
    // The URIs asked for so far, once at least count have come within the time.
    std::vector<std::string> WaitForFolders(size_t count, int milliseconds) const;

    void Record(std::vector<std::string> const& uris);

private:
    GMainContext* mContext = nullptr;
    GMainLoop* mLoop = nullptr;
    GDBusConnection* mConnection = nullptr;
    unsigned mRegistration = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<std::string> mFolders;
};
