#pragma once
// The deliverable's resource store and its lookups; loading from the bundle's XML files.
#include "CString.h"
#include "XObject.h"
#include "XResourceData.h"

#include <vector>

extern XResourceData sResourceData;

class UResources {
public:
    // The text for key; the key itself when it has no text.
    static CString GetString(CString const& key);
    static XMenu GetMenu(CString const& name);
#if !FW_PLUGIN
    static std::vector<XMenu> GetMenuBar();
#endif
};
