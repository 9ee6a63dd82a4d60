#pragma once
// cmhost uninstall: removes the Delvetree plug-in bundle from the user's Contextual Menu Items
// folder (a bundle of that name with another identifier is left alone) and, when no plug-in is
// left in any Contextual Menu Items folder, the user's file-manager entries. Each removal is a
// line on stdout; 0 when all went well (also when there was nothing to remove), 1 otherwise.
int Uninstall();
