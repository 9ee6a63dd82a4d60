#pragma once
// cmhost integrate [--remove]: per-user entries that put the contextual-menu plug-ins' menu into
// the common Linux file managers, each calling this cmhost by its absolute path. Where the file
// manager's Python binding is installed, its extension (native submenus built from
// "cmhost menu --json") goes into the binding's extension folder under $XDG_DATA_HOME with the
// module the extensions share:
//   nautilus-python/extensions, nemo-python/extensions, caja-python/extensions,
//   thunarx-python/extensions: delvetree.py and delvetree_menu.py
// Without a binding, an action that runs "cmhost popup" on one folder:
//   Nautilus  $XDG_DATA_HOME/nautilus/scripts/Delvetree
//   Nemo      $XDG_DATA_HOME/nemo/actions/delvetree.nemo_action
//   Thunar    $XDG_CONFIG_HOME/Thunar/uca.xml (unique-id "delvetree-cmhost")
//   Dolphin   $XDG_DATA_HOME/kio/servicemenus/delvetree.desktop, unless Delvetree's own plug-in
//             for Dolphin is installed in the system's Qt plug-in folder (then nothing, so that
//             Dolphin shows one entry)
// Installing again changes nothing that is already right; removing takes out only these
// entries and the folders made for them, so that installing and removing leave the account
// as it was. A file at one of those places that cmhost did not write is never replaced or
// removed. An extension that an install of Delvetree wrote (its package, cmake --install, by
// their mark line) belongs to that install: at the user's own place it is left as it is, and in
// a system data folder ($XDG_DATA_DIRS) it stands for the user's copy, which is then not made.

// Installs or removes the entries, reporting each on stdout; 0 when all went well, 1 otherwise.
int Integrate(bool remove);
