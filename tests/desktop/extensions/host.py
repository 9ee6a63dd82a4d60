# Loads the Delvetree extensions as the file managers' Python bindings do, with the bindings'
# own GObject types (the file managers' extension libraries through GObject introspection):
#   host.py BINDING FOLDER[:FOLDER...] items PATH...
#       the items that the providers of the extension folders (per-user first) add for the
#       selection: per provider a line "provider", then one line per item, two spaces per
#       submenu level: the label (an invisible mark U+200B written as "°"), " <ICON>" when it
#       has an icon, " (off)" when it cannot be chosen, " (separator)" for a separator; last a
#       line "names unique" or "names repeated: NAME"
#   host.py BINDING FOLDER[:FOLDER...] activate TITLES PATH...
#       activates the entry at TITLES (a JSON list of titles as the labels show them) of the
#       first provider's items, waits for what it starts and prints its exit status
#   host.py BINDING FOLDER[:FOLDER...] started TITLES PATH...
#       the same, but prints what the entry would start, as a JSON list, without starting it
# Between building the items and activating one, HOST_MAKE_BEFORE_ACTIVATING names a folder to
# make and HOST_REMOVE_BEFORE_ACTIVATING one to remove: the tree changing while the menu is open.
# BINDING is nautilus, nemo, caja or thunarx.
import importlib.util
import json
import os
import sys

import gi

VERSIONS = {'nautilus': ('Nautilus', '4.0'), 'nemo': ('Nemo', '3.0'), 'caja': ('Caja', '2.0'),
            'thunarx': ('Thunarx', '3.0')}
binding = sys.argv[1]
namespace, version = VERSIONS[binding]
gi.require_version(namespace, version)
from gi.repository import Gio, GObject  # noqa: E402

module = importlib.import_module('gi.repository.' + namespace)


class File(GObject.GObject, module.FileInfo):
    """A file as the file manager hands it to its extensions."""

    def __init__(self, path):
        super().__init__()
        self.path = path

    def do_get_location(self):
        return Gio.File.new_for_path(self.path)

    def do_get_uri(self):
        return self.do_get_location().get_uri()

    def do_is_directory(self):
        return os.path.isdir(self.path)


def providers(folders):
    """Every provider class of the extensions, loaded per folder as its own module."""
    found = []
    for number, folder in enumerate(folders):
        sys.path.insert(0, folder)
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.py'):
                continue
            spec = importlib.util.spec_from_file_location('ext%d_%s' % (number, name[:-3]), os.path.join(folder, name))
            loaded = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(loaded)
            for value in vars(loaded).values():
                if isinstance(value, type) and issubclass(value, module.MenuProvider):
                    found.append(value)
    return found


def shown(label):
    """A label as the file manager shows it: without the invisible marks, "__" as "_"."""
    return (label or '').replace('\u200b', '').replace('__', '_')


def items_of(provider, files):
    if binding == 'thunarx':
        return provider.get_file_menu_items(None, files)
    if binding == 'nautilus':
        return provider.get_file_items(files)
    return provider.get_file_items(None, files)


def lines(items, depth, out, names):
    for item in items:
        label = (item.get_property('label') or '').replace('\u200b', '\u00b0')
        line = '  ' * depth + label
        if item.get_property('icon'):
            line += ' <%s>' % item.get_property('icon')
        if not item.get_property('sensitive'):
            line += ' (off)'
        if binding == 'nemo' and item.get_property('separator'):
            line += ' (separator)'
        out.append(line)
        names.append(item.get_property('name'))
        submenu = item.get_property('menu')
        if submenu is not None:
            lines(submenu.get_items(), depth + 1, out, names)


def main():
    folders = sys.argv[2].split(':')
    mode = sys.argv[3]
    if mode == 'items':
        files = [File(path) for path in sys.argv[4:]]
        out, names = [], []
        for provider in providers(folders):
            out.append('provider')
            lines(items_of(provider(), files), 0, out, names)
        repeated = sorted(name for name in set(names) if names.count(name) > 1)
        out.append('names repeated: ' + ' '.join(repeated) if repeated else 'names unique')
        sys.stdout.write('\n'.join(out) + '\n')
    elif mode in ('activate', 'started'):
        files = [File(path) for path in sys.argv[5:]]
        items = items_of(providers(folders)[0](), files)
        item = None
        for title in json.loads(sys.argv[4]):
            item = next(candidate for candidate in items if shown(candidate.get_property('label')) == title)
            submenu = item.get_property('menu')
            items = submenu.get_items() if submenu is not None else []
        if os.environ.get('HOST_MAKE_BEFORE_ACTIVATING'):
            os.mkdir(os.environ['HOST_MAKE_BEFORE_ACTIVATING'])
        if os.environ.get('HOST_REMOVE_BEFORE_ACTIVATING'):
            os.rmdir(os.environ['HOST_REMOVE_BEFORE_ACTIVATING'])
        if mode == 'started':
            started = []
            sys.modules['delvetree_menu'].subprocess.Popen = lambda arguments, **options: started.append(arguments)
            item.activate()
            sys.stdout.write(json.dumps(started, ensure_ascii=False) + '\n')
            return
        item.activate()
        statuses = []
        while True:
            try:
                statuses.append(os.waitstatus_to_exitcode(os.wait()[1]))
            except ChildProcessError:
                break
        sys.stdout.write(json.dumps(statuses) + '\n')


main()
