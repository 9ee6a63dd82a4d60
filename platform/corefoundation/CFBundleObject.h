#pragma once
// The bundle object (also the plug-in object) and the process-wide bundle registry that the
// plug-in code shares.
#include "carbon/CFBundle.h"
#include "carbon/CFUUID.h"
#include "corefoundation/CFRuntime.h"
#include "corefoundation/Localizations.h"

#include <mutex>
#include <string>
#include <vector>

struct __CFBundle : platform::cf::Object {
    __CFBundle() : Object(platform::cf::kBundleTypeID) {}
    ~__CFBundle() override;

    struct Factory {
        CFUUIDRef factory;     // retained
        std::string function;  // name of the factory function
    };
    struct PlugInType {
        CFUUIDRef type;                   // retained
        std::vector<CFUUIDRef> factories; // retained
    };

    std::string path;                  // canonical path of the bundle folder
    std::string resourcesPath;
    std::string executablePath;        // empty when there is none
    CFURLRef url = nullptr;
    CFDictionaryRef info = nullptr;
    CFStringRef identifier = nullptr;  // owned by info
    bool isMain = false;
    void* handle = nullptr;            // the loaded executable
    std::string loadProblem;           // why the executable was not handed to the loader
    platform::cf::LocalizationCache localizations; // of resourcesPath; under BundleLock()

    std::vector<Factory> factories;
    std::vector<PlugInType> types;
    long instanceCount = 0;
};

namespace platform::cf {

inline __CFBundle* BundleOf(CFTypeRef cf)
{
    return const_cast<__CFBundle*>(ObjectOf<__CFBundle>(cf, kBundleTypeID));
}

// Guards the registry, the factories and the instance counts: bundles and plug-ins may be used
// from any thread (docs/platform.md, "Threads"). Recursive, since a factory runs under it and may call
// back into bundles.
std::recursive_mutex& BundleLock();

// Live bundles, oldest first; any thread, under BundleLock().
std::vector<__CFBundle*>& LiveBundles();

// Gives back the holds of plug-ins whose last instance went away; the host's entry points call
// it, never code that a plug-in's instance may be running.
void ReleaseIdlePlugIns();

// Reads the bundle's Contents/Info.plist into info and identifier, and, for a bundle other than
// the main one, the executable it names into executablePath.
void ReadBundleInfo(__CFBundle* bundle);

// Reads the plug-in part of the information dictionary into the bundle.
void ReadPlugInInfo(__CFBundle* bundle);

} // namespace platform::cf
