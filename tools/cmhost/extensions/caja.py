# Delvetree for Caja (caja-python): the contextual-menu plug-ins' menu as native submenus of the
# context menu of one selected folder.
# @MARK@
import os
import sys

from gi.repository import Caja, GObject

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delvetree_menu  # noqa: E402

CMHOST = os.fsdecode(b'@CMHOST@')

_BINDING = delvetree_menu.Binding(Caja)

if delvetree_menu.claim('caja'):
    class DelvetreeMenuProvider(GObject.GObject, Caja.MenuProvider):
        def get_file_items(self, window, files):
            return delvetree_menu.items_for(_BINDING, CMHOST, files, self)

        def get_background_items(self, window, folder):
            return delvetree_menu.background_items(_BINDING, CMHOST, folder, self)
