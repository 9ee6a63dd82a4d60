// The menu bar lookup of UResources: only a program has a menu bar.
#include "framework/resources/UResources.h"

std::vector<XMenu> UResources::GetMenuBar()
{
    return sResourceData.GetMenuBar();
}
