# Loaded by a file manager beside the Delvetree extension in a test's home: logs what the
# extension hands over at each call, so that a test sees the items the file manager holds.
# Each call appends one line to $HOME/menu-log: the selected folder's path ("" for any other
# selection) and the labels of all items handed over, depth first, separated by tabs.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delvetree_menu  # noqa: E402

_items_for = delvetree_menu.items_for


def _labels(items, out):
    for item in items or []:
        out.append(item.get_property('label') or '')
        submenu = item.get_property('menu')
        if submenu is not None:
            _labels(submenu.get_items(), out)
    return out


def _logged(binding, cmhost, files, provider=None, deadline=0.0):
    items = _items_for(binding, cmhost, files, provider, deadline)
    fields = [delvetree_menu.selected_folder(files) or ''] + _labels(items, [])
    with open(os.path.join(os.environ['HOME'], 'menu-log'), 'a') as log:
        log.write('\t'.join(fields) + '\n')
    return items


delvetree_menu.items_for = _logged
