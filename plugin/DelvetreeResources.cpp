// The plug-in's resource files, in load order: its own strings come last, so they can
// replace the framework's texts.
#include "framework/resources/UResources.h"

char const* const sPreloadedResourceNames[] = {"fw_error_strings", "delvetree_strings", nullptr};
