/*
 * Finds a loaded bundle by identifier, opens its resource map and closes it with the object. Both
 * constructors go through Open.
 */
#include "framework/files/StBundleResourceMap.h"

#include "framework/core/CString.h"
#include "framework/core/UErrors.h"
#include "framework/system/UGlobals.h"

#include <carbon/MacErrors.h>
#include <carbon/Resources.h>

StBundleResourceMap::StBundleResourceMap()
{
    CString const identifier = UGlobals::GetProductIdentifier();
    Open(identifier.GetCFString());
}

StBundleResourceMap::StBundleResourceMap(CFStringRef identifier)
{
    Open(identifier);
}

void StBundleResourceMap::Open(CFStringRef identifier)
{
    // The bundle is borrowed, not retained, so it must stay loaded until the destructor has passed
    // it to the close call.
    mBundle = CFBundleGetBundleWithIdentifier(identifier);
    UErrors::ThrowIfNilObj(mBundle);
    mRefNum = CFBundleOpenBundleResourceMap(mBundle);
    if (mRefNum == -1)
        UErrors::ThrowError(resNotFound);
}

StBundleResourceMap::~StBundleResourceMap()
{
    if (mRefNum != -1)
        CFBundleCloseBundleResourceMap(mBundle, mRefNum);
}
