# Delvetree for Nautilus (nautilus-python): the contextual-menu plug-ins' menu as native
# submenus of the context menu of one selected folder.
# @MARK@
import os
import sys

from gi.repository import GObject, Nautilus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delvetree_menu  # noqa: E402

CMHOST = os.fsdecode(b'@CMHOST@')


class _Binding(delvetree_menu.Binding):
    unique_submenu_labels = True
    folder_icon = None
    # GTK 4 popover menus: taller rows, and a submenu page starts with a header row. Nautilus
    # has no separator items: the greyed dash stands for a divider.
    row_height = 32
    extra_rows = 2


_BINDING = _Binding(Nautilus)

if delvetree_menu.claim('nautilus'):
    class DelvetreeMenuProvider(GObject.GObject, Nautilus.MenuProvider):
        def get_file_items(self, *arguments):
            # Nautilus 43 passes the files only; older versions the window first.
            return delvetree_menu.items_for(_BINDING, CMHOST, arguments[-1], self)

        def get_background_items(self, *arguments):
            return delvetree_menu.background_items(_BINDING, CMHOST, arguments[-1], self)
