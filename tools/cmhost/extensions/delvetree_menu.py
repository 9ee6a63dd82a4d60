# Delvetree in the file managers: the contextual-menu plug-ins' menu as native menu items, built
# from "cmhost menu --json" for a selection of exactly one folder. Each file manager's extension
# (nautilus.py, nemo.py, caja.py, thunarx.py) hands this module its own item classes.
#
# A submenu shows at most SCREENFUL items, what a context menu's page holds on a screen; its last
# entry, "More…", opens cmhost's popup menu on the rest (the file managers cannot fill a submenu
# when it opens). The file managers build widgets for every item handed over before the menu
# shows (Nautilus about half a millisecond each), so this also keeps a menu quick whatever the
# size of the tree. Choosing an entry runs
# "cmhost choose" with the entry's path of titles as well as its command ID, so that cmhost
# opens the folder that the entry showed even when the tree changed after the menu was built,
# or says that it is gone.
# @MARK@
import json
import os
import subprocess
import threading

SCREENFUL = 25
TIMEOUT = 10

# Every text this module shows, in English until "cmhost texts" has given them in the user's
# language: read once per process, in the background, on the first menu.
TEXTS = {
    'more': 'More\u2026',
    'reading': 'Reading\u2026',
    'divider': '\u2014',
}
_texts_reader = []


def _read_texts(cmhost):
    try:
        done = subprocess.run([cmhost, 'texts'], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        texts = json.loads(done.stdout.decode('utf-8')) if done.returncode == 0 else {}
    except (OSError, subprocess.SubprocessError, ValueError):
        return
    if isinstance(texts, dict):
        TEXTS.update({key: text for key, text in texts.items()
                      if key in TEXTS and isinstance(text, str) and text})


def load_texts(cmhost):
    """Starts reading TEXTS from cmhost, the first time only; returns the reading thread."""
    if not _texts_reader:
        reader = threading.Thread(target=_read_texts, args=(cmhost,), daemon=True)
        _texts_reader.append(reader)
        reader.start()
    return _texts_reader[0]

# The bindings that registered their extension in this process. A per-user and a system-wide
# copy of an extension share this module (the first one imported), so only one of them adds
# its entries.
_claimed = set()


def claim(binding):
    """True the first time an extension for this binding asks in this process."""
    if binding in _claimed:
        return False
    _claimed.add(binding)
    return True


def selected_folder(files):
    """The path of the one folder selected, or None for any other selection."""
    if files is None or len(files) != 1:
        return None
    location = files[0].get_location()
    path = location.get_path() if location is not None else None
    if path is None or not os.path.isdir(path):
        return None
    return path


def menu(cmhost, path):
    """The items of cmhost's menu for the folder; none when cmhost fails."""
    try:
        done = subprocess.run([cmhost, 'menu', '--json', '--', path], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        if done.returncode != 0:
            return []
        items = json.loads(done.stdout.decode('utf-8')).get('items', [])
        return items if isinstance(items, list) else []
    except (OSError, subprocess.SubprocessError, ValueError, AttributeError):
        return []


def _titles_options(titles):
    options = []
    for title in titles:
        options += ['--title', title]
    return options


def _start(arguments):
    subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)


def choose(cmhost, path, titles, command):
    _start([cmhost, 'choose'] + _titles_options(titles) + [str(command), '--', path])


def show_rest(cmhost, path, titles, first):
    _start([cmhost, 'popup'] + _titles_options(titles) + ['--from', str(first), '--', path])


class Binding:
    """What a file manager's extension supplies. The defaults fit Nautilus, Nemo and Caja."""

    # The prefix of item names; names are unique within one menu.
    name = 'Delvetree'
    # Labels are mnemonic in the file managers: an underscore marks the access key.
    mnemonic_labels = True
    # GTK 4 names the pages of a menu by their labels: submenu labels must be unique.
    unique_submenu_labels = False
    # The icon of a folder entry; None where the toolkit shows no icons.
    folder_icon = 'folder'

    def __init__(self, module):
        self.module = module

    def item(self, name, label, icon, sensitive=True):
        options = {'name': name, 'label': label, 'sensitive': sensitive}
        if icon is not None:
            options['icon'] = icon
        return self.module.MenuItem(**options)

    def divider(self, name):
        return self.item(name, TEXTS['divider'], None, sensitive=False)

    def set_submenu(self, item, children):
        submenu = self.module.Menu()
        for child in children:
            submenu.append_item(child)
        item.set_submenu(submenu)


class _Builder:
    def __init__(self, binding, cmhost, path):
        self.binding = binding
        self.cmhost = cmhost
        self.path = path
        self.submenu_labels = {}

    def label(self, title, submenu):
        if self.binding.mnemonic_labels:
            title = title.replace('_', '__')
        if submenu and self.binding.unique_submenu_labels:
            # Invisible marks keep repeated titles apart, and ours apart from the file manager's.
            count = self.submenu_labels.get(title, 0) + 1
            self.submenu_labels[title] = count
            title += '\u200b' * count
        return title

    def items(self, entries, titles, name):
        items = []
        shown = entries[:SCREENFUL]
        for number, entry in enumerate(shown):
            if not isinstance(entry, dict):
                continue
            item_name = '%s-%d' % (name, number)
            title = str(entry.get('title', ''))
            command = entry.get('command', 0)
            if isinstance(entry.get('submenu'), list):
                item = self.binding.item(item_name, self.label(title, True), self.binding.folder_icon)
                self.binding.set_submenu(item, self.items(entry['submenu'], titles + [title], item_name))
            elif title == '-' and command == 0:
                item = self.binding.divider(item_name)
            elif isinstance(command, int) and command != 0:
                item = self.binding.item(item_name, self.label(title, False), self.binding.folder_icon)
                item.connect('activate', self.chosen, titles + [title], command)
            else:
                item = self.binding.item(item_name, self.label(title, False), None, sensitive=False)
            items.append(item)
        if len(entries) > len(shown):
            item = self.binding.item('%s-more' % name, TEXTS['more'], None)
            item.connect('activate', self.more, titles, len(shown))
            items.append(item)
        return items

    def chosen(self, item, titles, command):
        choose(self.cmhost, self.path, titles, command)

    def more(self, item, titles, first):
        show_rest(self.cmhost, self.path, titles, first)


def items_for(binding, cmhost, files):
    """The file manager's items for the selection: the plug-ins' menu for exactly one folder."""
    path = selected_folder(files)
    if path is None:
        return []
    load_texts(cmhost)
    return _Builder(binding, cmhost, path).items(menu(cmhost, path), [], binding.name + '::item')
