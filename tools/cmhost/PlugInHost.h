#pragma once
// The contextual-menu plug-ins cmhost loaded, owned for the life of the command. Plug-ins that
// cannot be used are reported on stderr, one line each, and left out.
#include "carbon/ContextualMenuPlugins.h"

#include <optional>
#include <string>
#include <vector>

class PlugInHost {
public:
    PlugInHost() = default;
    ~PlugInHost();
    PlugInHost(PlugInHost const&) = delete;
    PlugInHost& operator=(PlugInHost const&) = delete;

    // From folder, or from the user's and then the system's Contextual Menu Items folders; false
    // with a reason when the folder given does not exist.
    bool Load(std::optional<std::string> const& folder, std::string& problem);

    PlatformCMPlugInSetRef Set() const { return mSet; }
    size_t Count() const;
    std::string Identifier(size_t index) const;
    // The folders loaded from or searched, in order.
    std::vector<std::string> Folders() const;
    // How many lines about unusable bundles or refused folders the load reported.
    size_t Reports() const { return mReports; }

private:
    PlatformCMPlugInSetRef mSet = nullptr;
    size_t mReports = 0;
};
