#pragma once
// Opens a bundle's resource map for a scope and closes it afterwards. The current resource file
// is not saved or restored.
#include <carbon/CFBundle.h>

class StBundleResourceMap {
public:
    // The deliverable's own bundle, found by the product identifier.
    StBundleResourceMap();
    // The bundle with that identifier. Throws -50 when no bundle has it, -192 when it has no
    // resource map.
    explicit StBundleResourceMap(CFStringRef identifier);
    ~StBundleResourceMap();
    StBundleResourceMap(StBundleResourceMap const&) = delete;
    StBundleResourceMap& operator=(StBundleResourceMap const&) = delete;

    short GetRefNum() const { return mRefNum; }

private:
    void Open(CFStringRef identifier);

    CFBundleRef mBundle = nullptr;
    short mRefNum = -1;
};
