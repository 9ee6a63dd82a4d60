# Delvetree for Thunar (thunarx-python): the contextual-menu plug-ins' menu as native submenus
# of the context menu of one selected folder.
# @MARK@
import os
import sys

from gi.repository import GObject, Thunarx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delvetree_menu  # noqa: E402

CMHOST = os.fsdecode(b'@CMHOST@')


class _Binding(delvetree_menu.Binding):
    def set_submenu(self, item, children):
        submenu = Thunarx.Menu()
        for child in children:
            submenu.append_item(child)
        item.set_menu(submenu)


if delvetree_menu.claim('thunarx'):
    class DelvetreeMenuProvider(GObject.GObject, Thunarx.MenuProvider):
        def get_file_menu_items(self, window, files):
            return delvetree_menu.items_for(_Binding(Thunarx), CMHOST, files)
