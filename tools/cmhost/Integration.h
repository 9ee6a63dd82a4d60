#pragma once
// cmhost integrate [--remove]: per-user entries that put the contextual-menu plug-ins' menu into
// the common Linux file managers, each calling this cmhost by its absolute path:
//   a nautilus-python extension   $XDG_DATA_HOME/nautilus-python/extensions/delvetree.py
//                                 (native submenus from "cmhost menu --json", "cmhost choose")
//   a Nautilus script             $XDG_DATA_HOME/nautilus/scripts/Delvetree
//   a Nemo action                 $XDG_DATA_HOME/nemo/actions/delvetree.nemo_action
//   a Thunar custom action        $XDG_CONFIG_HOME/Thunar/uca.xml (unique-id "delvetree-cmhost")
// the last three running "cmhost popup" on the selection. Installing again changes nothing that
// is already right; removing takes out only these entries. A file at one of those places that
// cmhost did not write is never replaced or removed.
#include <string>

// Installs or removes the entries, reporting each on stdout; 0 when all went well, 1 otherwise.
int Integrate(bool remove);

// The texts of the entries, for the cmhost at the given path.
std::string NautilusExtension(std::string const& cmhost);
std::string NautilusScript(std::string const& cmhost);
std::string NemoAction(std::string const& cmhost);
std::string ThunarAction(std::string const& cmhost);
