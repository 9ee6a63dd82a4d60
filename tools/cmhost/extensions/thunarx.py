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
    asks_at_selection = False

    # Thunar shows every item as one that can be chosen, greyed or not: a divider would be a
    # row that the keyboard stops on, so there is none.
    def divider(self, name):
        return None

    def items_updated(self, provider):
        pass

    def set_submenu(self, item, children):
        submenu = Thunarx.Menu()
        for child in children:
            submenu.append_item(child)
        item.set_menu(submenu)


_BINDING = _Binding(Thunarx)

if delvetree_menu.claim('thunarx'):
    class DelvetreeMenuProvider(GObject.GObject, Thunarx.MenuProvider):
        def get_file_menu_items(self, window, files):
            # Thunar asks only when its menu opens and cannot be told of new items: a read
            # may take a moment, past which the entry offers cmhost's popup menu.
            return delvetree_menu.items_for(_BINDING, CMHOST, files, self,
                                            delvetree_menu.THUNAR_DEADLINE)

        def get_folder_menu_items(self, window, folder):
            return delvetree_menu.background_items(_BINDING, CMHOST, folder, self)
