/*
 * Forwards string and menu lookups to sResourceData, the store that it defines.
 */
#include "framework/resources/UResources.h"

XResourceData sResourceData;

CString UResources::GetString(CString const& key)
{
    return sResourceData.GetString(key);
}

XMenu UResources::GetMenu(CString const& name)
{
    return sResourceData.GetMenu(name);
}
