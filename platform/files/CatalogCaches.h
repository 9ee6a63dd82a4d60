#pragma once
// The catalog's speed-only caches behind one switch. Each of them saves system calls or memory,
// and the catalog answers the same without any of them:
// - kept listings: a folder's listing is kept (at most kMaxCachedListings) and used again while
//   the folder's times and identity stay as they were; without, every use reads the folder;
// - held folders: the folders read last stay open, so that a subfolder is opened one path step
//   from its folder; without, every folder is opened by its whole path;
// - unmade items: an item answered by position gets its ID with what finds it again (20 bytes)
//   rather than a node with its path; without, every answered item gets its node;
// - check stamps: a check against the disk stands for the current tick of the coarse clock;
//   without, every use checks again.
//
// PLATFORM_CATALOG_CACHES=off (read once, at the first question) turns them all off, so that the
// tests can run on the plain roads too (scripts/test does, for the catalog's and the menu's
// tests). The platform's thread only, as the rest of the catalog.
namespace platform::files {

// Whether the speed-only caches are on: true unless PLATFORM_CATALOG_CACHES is "off".
bool CatalogCachesOn();

// For the tests that look at a cache itself: turns them on or off until the next call. A
// change drops what the caches hold.
void SetCatalogCachesForTesting(bool on);

} // namespace platform::files
