// The switch of the catalog's speed-only caches (CatalogCaches.h).
#include "files/CatalogCaches.h"

#include "files/CatalogListings.h"
#include "files/CatalogState.h"

#include <cstdlib>
#include <cstring>

namespace platform::files {

namespace {
// Read once; the platform's thread only (docs/platform.md, "Threads").
struct Switch {
    bool read = false;
    bool on = true;
};

Switch& TheSwitch()
{
    static Switch value;
    return value;
}
} // namespace

bool CatalogCachesOn()
{
    Switch& s = TheSwitch();
    if (__builtin_expect(!s.read, 0)) {
        char const* setting = std::getenv("PLATFORM_CATALOG_CACHES");
        s.on = setting == nullptr || std::strcmp(setting, "off") != 0;
        s.read = true;
    }
    return s.on;
}

void SetCatalogCachesForTesting(bool on)
{
    Switch& s = TheSwitch();
    s.read = true;
    s.on = on;
    detail::DropAllListings();
    ReleaseHeldFolders();
    detail::NoteChange();
}

} // namespace platform::files
