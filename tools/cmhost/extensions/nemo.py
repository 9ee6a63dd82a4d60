# Delvetree for Nemo (nemo-python): the contextual-menu plug-ins' menu as native submenus of the
# context menu of one selected folder.
# @MARK@
import os
import sys

from gi.repository import GObject, Nemo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delvetree_menu  # noqa: E402

CMHOST = os.fsdecode(b'@CMHOST@')


class _Binding(delvetree_menu.Binding):
    renames_top_items = True
    asks_at_selection = False

    @property
    def items_per_menu(self):
        """Nemo keeps the widgets of the menu it showed last, about 20 kB an item (with those of
        its menu bar's Edit menu, which gets the items too): fewer items than elsewhere keep
        that within a few MB."""
        return min(delvetree_menu.ITEMS_PER_MENU, 180)

    def divider(self, name):
        return Nemo.MenuItem.new_separator(name)


_BINDING = _Binding(Nemo)

if delvetree_menu.claim('nemo'):
    class DelvetreeMenuProvider(GObject.GObject, Nemo.MenuProvider):
        def get_file_items(self, window, files):
            return delvetree_menu.items_for(_BINDING, CMHOST, files, self)

        def get_background_items(self, window, folder):
            return delvetree_menu.background_items(_BINDING, CMHOST, folder, self)
