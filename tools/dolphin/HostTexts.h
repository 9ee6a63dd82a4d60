#pragma once
// The texts the entry shows besides the plug-ins' titles, in the user's language as cmhost has
// them ("cmhost texts" prints one JSON object of texts by key). They are read once per process
// without waiting; until they have come, or when this cmhost has none, the English ones stand.
#include <QString>

namespace HostTexts {

// Starts the read on the first call; later calls do nothing.
void Load(QString const& cmhost);

// The last entry of a submenu cut short, which shows the rest in cmhost's popup menu.
QString More();
// The one line of a submenu whose items are still being read.
QString Reading();

} // namespace HostTexts
