# Plays a file manager for the menu extensions installed in a folder, through the file manager's
# own Python binding (PyGObject and its typelib, as the file manager's Python loader uses them):
#
#   extension_host.py BINDING FOLDER menu KIND PATH...        prints the menu, one item a line
#   extension_host.py BINDING FOLDER names KIND PATH...
#                       prints "unique" when the names of all items and the labels of all
#                       submenus are unique, else the repeated ones
#   extension_host.py BINDING FOLDER activate KIND PATH TITLE...
#                       activates the item at the titles, waits for the programs it started
#                       and prints their exit statuses, one a line
#   extension_host.py BINDING FOLDER started KIND PATH TITLE...
#                       activates the item but prints what it would start (a JSON list of the
#                       argument lists), starting nothing
#   extension_host.py BINDING FOLDER steps files PATH STEP...
#                       plays a file manager step by step on the selection of PATH, printing
#                       what each step shows:
#     ask               asks for the items: "ask" and the menu, each line indented by two more
#     settle            runs the main loop until the extension reads nothing and waits for no
#                       change; "updated" for each items-updated the providers emitted
#     notice            runs the main loop until the extension noticed a change, then settles
#     mkdir:PATH, rmdir:PATH   makes or removes a folder
#     write:PATH        writes a file
#     same              "same items" when the last two asks handed over the same item objects,
#                       or twins holding the same submenu object (Nemo's top-level items),
#                       else "new items"
#     runs              "runs: N", the lines in the file $HOST_RUN_LOG (a stand-in cmhost's log)
#     attributes        "attributes: N", the extension attributes set on the selection's file
#                       information so far (which has Nautilus and Caja ask again)
#     activate:TITLE/TITLE...  activates the item at those titles of the last menu asked for
#     children          "children: R running, D defunct", the host's child processes (but the
#                       extension's "cmhost texts"), once no child is defunct or ten seconds
#                       passed (GIO reaps in a thread of its own)
#     ended             the same once no child is left or ten seconds passed
#
# The menu and names modes ask, settle and ask again, as a file manager asks when its menu
# opens again after the extension read the menu; activate and started act on that menu.
# With $HOST_TOOLKIT set, the host starts the file manager's GTK (4 for Nautilus, 3 for the
# others) on $DISPLAY first, as the file manager has it when it loads the extensions.
# $HOST_CMHOST replaces the cmhost the extensions run, and $HOST_READ_LIMIT the seconds after
# which they give up a read; $HOST_WATCHES the file monitors they may hold, and
# $HOST_ITEMS_PER_MENU the items one menu hands over. The main loop never runs longer than
# a minute in one step.
#
# Between building the items and activating one, $HOST_MAKE_BEFORE_ACTIVATING names a folder to
# make and $HOST_REMOVE_BEFORE_ACTIVATING one to remove: the tree changing while the menu is
# open. FOLDER may be several folders separated by ":" (a per-user folder before a system one);
# the files of each are loaded as modules of their own, as two copies of an extension would be.
#
# BINDING is nautilus, nemo, caja or thunarx; FOLDER holds the extensions (*.py), loaded the
# way the binding loads them: the folder on sys.path, each file imported as a module, and one
# object made of each menu provider class it defines. KIND is files (the items for a selection
# of PATHs) or background (the items for the folder PATH itself, shown when nothing is
# selected). Menu lines are indented by two spaces a level and read
#   TITLE[ <ICON>][ >][ (insensitive)][ (separator)]
# with " >" on items that have a submenu. TITLE is the label as the file manager shows it: a
# doubled underscore as one, without invisible U+200B marks.
#
# The selection is made of real FileInfo objects of the binding (a class of ours that
# implements the binding's FileInfo interface over Gio.File), since the binding's own ones come
# only from a running file manager. The window that the file managers other than Nautilus 4
# pass first is None here.
import importlib
import importlib.util
import json
import os
import subprocess
import sys
import time

import gi


class Binding:
    def __init__(self, namespace, version, file_items, background_items):
        self.namespace = namespace
        self.version = version
        self.file_items = file_items
        self.background_items = background_items


BINDINGS = {
    'nautilus': Binding('Nautilus', '4.0', lambda provider, files: provider.get_file_items(files),
                        lambda provider, folder: provider.get_background_items(folder)),
    'nemo': Binding('Nemo', '3.0', lambda provider, files: provider.get_file_items(None, files),
                    lambda provider, folder: provider.get_background_items(None, folder)),
    'caja': Binding('Caja', '2.0', lambda provider, files: provider.get_file_items(None, files),
                    lambda provider, folder: provider.get_background_items(None, folder)),
    'thunarx': Binding('Thunarx', '3.0', lambda provider, files: provider.get_file_menu_items(None, files),
                       lambda provider, folder: provider.get_folder_menu_items(None, folder)),
}


# The extension attributes set on file information of the host's, in order.
ATTRIBUTES_SET = []


def file_info_class(module, gio, gobject):
    """A class implementing MODULE.FileInfo for a local path; only the virtual methods that the
    interface has are defined."""
    def query(info, attribute):
        return info._file.query_info(attribute, gio.FileQueryInfoFlags.NONE, None)

    methods = {
        'get_location': lambda info: info._file,
        'get_uri': lambda info: info._file.get_uri(),
        'get_activation_uri': lambda info: info._file.get_uri(),
        'get_name': lambda info: info._file.get_basename(),
        'get_parent_uri': lambda info: info._file.get_parent().get_uri() if info._file.get_parent() else '',
        'get_parent_location': lambda info: info._file.get_parent(),
        'get_uri_scheme': lambda info: info._file.get_uri_scheme(),
        'get_file_type': lambda info: query(info, 'standard::type').get_file_type(),
        'is_directory': lambda info: query(info, 'standard::type').get_file_type() == gio.FileType.DIRECTORY,
        'get_mime_type': lambda info: query(info, 'standard::content-type').get_content_type() or '',
        'is_gone': lambda info: not info._file.query_exists(None),
        'can_write': lambda info: os.access(info._file.get_path(), os.W_OK),
        'get_file_info': lambda info: info._file.query_info('*', gio.FileQueryInfoFlags.NONE, None),
        'add_string_attribute': lambda info, name, value: ATTRIBUTES_SET.append((name, value)),
    }

    def init(info, path):
        gobject.GObject.__init__(info)
        info._file = gio.File.new_for_path(path)

    body = {'__init__': init}
    for name, method in methods.items():
        if hasattr(module.FileInfo, name):
            body['do_' + name] = method
    return type('HostFileInfo', (gobject.GObject, module.FileInfo), body)


def load_providers(module, folders):
    providers = []
    for number, folder in enumerate(folders.split(':')):
        sys.path.insert(0, folder)
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.py'):
                continue
            if number == 0:
                extension = importlib.import_module(name[:-3])
            else:
                spec = importlib.util.spec_from_file_location('copy%d_%s' % (number, name[:-3]),
                                                              os.path.join(folder, name))
                extension = importlib.util.module_from_spec(spec)
                spec.loader.exec_module(extension)
            for value in vars(extension).values():
                if (isinstance(value, type) and issubclass(value, module.MenuProvider)
                        and value.__module__ == extension.__name__):
                    providers.append(value())
    return providers


def shown(label):
    return (label or '').replace('\u200b', '').replace('__', '_')


def items_of(binding, providers, info_class, kind, paths):
    items = []
    for provider in providers:
        if kind == 'files':
            found = binding.file_items(provider, [info_class(path) for path in paths])
        else:
            found = binding.background_items(provider, info_class(paths[0]))
        items.extend(found or [])
    return items


def submenu_items(item):
    menu = item.props.menu
    return list(menu.get_items()) if menu is not None else None


def print_menu(items, depth, out):
    for item in items:
        children = submenu_items(item)
        line = '  ' * depth + shown(item.props.label)
        if item.props.icon:
            line += ' <%s>' % item.props.icon
        if children is not None:
            line += ' >'
        if not item.props.sensitive:
            line += ' (insensitive)'
        if 'separator' in [spec.name for spec in item.list_properties()] and item.props.separator:
            line += ' (separator)'
        out.append(line)
        if children is not None:
            print_menu(children, depth + 1, out)


def repeated_names(items, names, labels):
    for item in items:
        names.append(item.props.name)
        children = submenu_items(item)
        if children is not None:
            labels.append(item.props.label)
            repeated_names(children, names, labels)


def shared_module():
    return sys.modules['delvetree_menu']


def run_main_loop_until(done):
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.monotonic() + 60
    # Wakes the loop every 50 ms to look again.
    timer = GLib.timeout_add(50, lambda: True)
    while not done() and time.monotonic() < deadline:
        context.iteration(True)
    GLib.source_remove(timer)


class Updates:
    """Counts the items-updated signals of the providers whose binding has one."""

    def __init__(self, providers):
        self.count = 0
        for provider in providers:
            try:
                provider.connect('items-updated', self.updated)
            except TypeError:
                pass

    def updated(self, provider):
        self.count += 1

    def take(self):
        count, self.count = self.count, 0
        return count


def settle():
    run_main_loop_until(lambda: not shared_module().reading())


def children(until_none_left=False):
    deadline = time.monotonic() + 10
    while True:
        running, defunct = child_states()
        if (defunct == 0 and not (until_none_left and running)) or time.monotonic() > deadline:
            return 'children: %d running, %d defunct' % (running, defunct)
        time.sleep(0.05)


def child_states():
    """The host's running and defunct children; one that is ending (no command line any more)
    counts as defunct. The extension's one "cmhost texts" is left out: the steps play the
    menu's reads."""
    running = defunct = 0
    for task in os.listdir('/proc/self/task'):
        with open('/proc/self/task/%s/children' % task) as listed:
            for pid in listed.read().split():
                try:
                    with open('/proc/%s/stat' % pid) as stat:
                        state = stat.read().rsplit(')', 1)[1].split()[0]
                    with open('/proc/%s/cmdline' % pid) as command:
                        arguments = command.read()
                    ending = arguments == ''
                except OSError:
                    continue
                if arguments.rstrip('\0').split('\0')[-1] == 'texts':
                    continue
                if state in ('Z', 'X') or ending:
                    defunct += 1
                else:
                    running += 1
    return running, defunct


def settled_items(binding, providers, info_class, kind, paths):
    items_of(binding, providers, info_class, kind, paths)
    settle()
    return items_of(binding, providers, info_class, kind, paths)


def item_at(items, titles):
    item = None
    for title in titles:
        item = next((candidate for candidate in items or [] if shown(candidate.props.label) == title), None)
        if item is None:
            raise LookupError('no item %r' % title)
        items = submenu_items(item)
    return item


def same_submenu(item, other):
    """Whether both items hold one and the same submenu object."""
    import ctypes
    address = ctypes.pythonapi.PyCapsule_GetPointer
    address.restype = ctypes.c_void_p
    address.argtypes = [ctypes.py_object, ctypes.c_char_p]
    menus = [candidate.props.menu for candidate in (item, other)]
    return None not in menus and address(menus[0].__gpointer__, None) == address(menus[1].__gpointer__, None)


def steps(binding, providers, info_class, path, arguments):
    updates = Updates(providers)
    out = []
    items = []
    before = []
    for step in arguments:
        name, _, value = step.partition(':')
        if name == 'ask':
            out.append('ask')
            before, items = items, items_of(binding, providers, info_class, 'files', [path])
            print_menu(items, 1, out)
        elif name == 'same':
            same = len(items) == len(before) and all(a is b or same_submenu(a, b) for a, b in zip(items, before))
            out.append('same items' if same else 'new items')
        elif name == 'activate':
            item_at(items, value.split('/')).activate()
        elif name in ('settle', 'notice'):
            if name == 'notice':
                run_main_loop_until(lambda: shared_module().reading())
            settle()
            out.extend(['updated'] * updates.take())
        elif name == 'mkdir':
            os.mkdir(value)
        elif name == 'rmdir':
            os.rmdir(value)
        elif name == 'write':
            with open(value, 'w') as written:
                written.write('x\n')
        elif name == 'runs':
            try:
                with open(os.environ['HOST_RUN_LOG']) as log:
                    out.append('runs: %d' % len(log.read().splitlines()))
            except FileNotFoundError:
                out.append('runs: 0')
        elif name == 'attributes':
            out.append('attributes: %d' % len(ATTRIBUTES_SET))
        elif name in ('children', 'ended'):
            out.append(children(name == 'ended'))
        else:
            raise ValueError('unknown step ' + step)
    sys.stdout.write(''.join(line + '\n' for line in out))
    return 0


def start_toolkit(binding_name):
    """Loads and starts GTK as the file manager links it: its symbols seen by the process."""
    import ctypes
    if binding_name == 'nautilus':
        ctypes.CDLL('libgtk-4.so.1', mode=ctypes.RTLD_GLOBAL).gtk_init()
    else:
        ctypes.CDLL('libgtk-3.so.0', mode=ctypes.RTLD_GLOBAL).gtk_init(None, None)


def main(arguments):
    binding = BINDINGS[arguments[0]]
    if os.environ.get('HOST_TOOLKIT'):
        start_toolkit(arguments[0])
    folder, mode, kind = arguments[1], arguments[2], arguments[3]
    gi.require_version(binding.namespace, binding.version)
    from gi.repository import Gio, GObject
    module = importlib.import_module('gi.repository.' + binding.namespace)
    providers = load_providers(module, folder)
    if os.environ.get('HOST_CMHOST'):
        for provider in providers:
            sys.modules[type(provider).__module__].CMHOST = os.environ['HOST_CMHOST']
    if os.environ.get('HOST_READ_LIMIT'):
        shared_module().READ_LIMIT = float(os.environ['HOST_READ_LIMIT'])
    if os.environ.get('HOST_ITEMS_PER_MENU'):
        shared_module().ITEMS_PER_MENU = int(os.environ['HOST_ITEMS_PER_MENU'])
    if os.environ.get('HOST_WATCHES'):
        watches = int(os.environ['HOST_WATCHES'])
        shared_module()._watch_limit = lambda: watches
    info_class = file_info_class(module, Gio, GObject)
    if mode == 'steps':
        return steps(binding, providers, info_class, arguments[4], arguments[5:])
    if mode == 'menu':
        out = []
        print_menu(settled_items(binding, providers, info_class, kind, arguments[4:]), 0, out)
        sys.stdout.write(''.join(line + '\n' for line in out))
        return 0
    if mode == 'names':
        names, labels = [], []
        repeated_names(settled_items(binding, providers, info_class, kind, arguments[4:]), names, labels)
        repeated = sorted({name for name in names if names.count(name) > 1} |
                          {label for label in labels if labels.count(label) > 1})
        sys.stdout.write(' '.join(repeated) + '\n' if repeated else 'unique\n')
        return 0
    try:
        item = item_at(settled_items(binding, providers, info_class, kind, arguments[4:5]), arguments[5:])
    except LookupError as error:
        sys.stderr.write('%s\n' % error)
        return 1
    if os.environ.get('HOST_MAKE_BEFORE_ACTIVATING'):
        os.mkdir(os.environ['HOST_MAKE_BEFORE_ACTIVATING'])
    if os.environ.get('HOST_REMOVE_BEFORE_ACTIVATING'):
        os.rmdir(os.environ['HOST_REMOVE_BEFORE_ACTIVATING'])
    started = []
    if mode == 'started':
        shared_module()._start = started.append
        item.activate()
        sys.stdout.write(json.dumps(started, ensure_ascii=False) + '\n')
        return 0
    shared_module()._start = lambda arguments: started.append(subprocess.Popen(arguments, stdout=subprocess.DEVNULL))
    item.activate()
    sys.stdout.write(''.join('%d\n' % process.wait() for process in started))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
