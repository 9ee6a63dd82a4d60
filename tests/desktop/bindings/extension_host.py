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
#
# With $HOST_SECOND_MENU set, the items are built twice, as by two right-clicks, and the second
# time once the extensions' texts have been read in the background (the user's language).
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
import sys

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


def wait_for_texts():
    """Waits until every copy of the shared module has read its texts."""
    for module in list(sys.modules.values()):
        reader = getattr(module, '_texts_reader', None)
        if isinstance(reader, list):
            for thread in reader:
                thread.join()


def items_of(binding, providers, info_class, kind, paths):
    if os.environ.get('HOST_SECOND_MENU'):
        built_items(binding, providers, info_class, kind, paths)
        wait_for_texts()
    items = built_items(binding, providers, info_class, kind, paths)
    # The texts' reader is a child too: done before the programs an item starts are waited for.
    wait_for_texts()
    return items


def built_items(binding, providers, info_class, kind, paths):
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


def wait_for_children():
    statuses = []
    while True:
        try:
            _, status = os.wait()
        except ChildProcessError:
            return statuses
        statuses.append(os.waitstatus_to_exitcode(status))


def main(arguments):
    binding = BINDINGS[arguments[0]]
    folder, mode, kind = arguments[1], arguments[2], arguments[3]
    gi.require_version(binding.namespace, binding.version)
    from gi.repository import Gio, GObject
    module = importlib.import_module('gi.repository.' + binding.namespace)
    providers = load_providers(module, folder)
    info_class = file_info_class(module, Gio, GObject)
    if mode == 'menu':
        out = []
        print_menu(items_of(binding, providers, info_class, kind, arguments[4:]), 0, out)
        sys.stdout.write(''.join(line + '\n' for line in out))
        return 0
    if mode == 'names':
        names, labels = [], []
        repeated_names(items_of(binding, providers, info_class, kind, arguments[4:]), names, labels)
        repeated = sorted({name for name in names if names.count(name) > 1} |
                          {label for label in labels if labels.count(label) > 1})
        sys.stdout.write(' '.join(repeated) + '\n' if repeated else 'unique\n')
        return 0
    items = items_of(binding, providers, info_class, kind, arguments[4:5])
    item = None
    for title in arguments[5:]:
        item = next((candidate for candidate in items or [] if shown(candidate.props.label) == title), None)
        if item is None:
            sys.stderr.write('no item %r\n' % title)
            return 1
        items = submenu_items(item)
    if os.environ.get('HOST_MAKE_BEFORE_ACTIVATING'):
        os.mkdir(os.environ['HOST_MAKE_BEFORE_ACTIVATING'])
    if os.environ.get('HOST_REMOVE_BEFORE_ACTIVATING'):
        os.rmdir(os.environ['HOST_REMOVE_BEFORE_ACTIVATING'])
    if mode == 'started':
        started = []
        sys.modules['delvetree_menu'].subprocess.Popen = lambda arguments, **options: started.append(arguments)
        item.activate()
        sys.stdout.write(json.dumps(started, ensure_ascii=False) + '\n')
        return 0
    item.activate()
    sys.stdout.write(''.join('%d\n' % status for status in wait_for_children()))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
