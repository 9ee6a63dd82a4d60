#pragma once
// Whether the host would load plug-ins from a folder (a UTF-8 POSIX path): the host's own rule,
// so that the Installer never writes into a folder whose plug-ins would be refused, such as a
// link to another user's folder or a folder others can change.
bool HostLoadsPlugInsFrom(char const* folder);
