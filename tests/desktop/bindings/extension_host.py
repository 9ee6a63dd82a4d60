# Plays a file manager for the menu extensions installed in a folder, through the file manager's
# own Python binding (PyGObject and its typelib, as the file manager's Python loader uses them):
#
#   extension_host.py BINDING FOLDER menu KIND PATH...        prints the menu, one item a line
#   extension_host.py BINDING FOLDER activate KIND PATH TITLE...
#                       activates the item at the titles, waits for the programs it started
#                       and prints their exit statuses, one a line
#
# BINDING is nautilus, nemo, caja or thunarx; FOLDER holds the extensions (*.py), loaded the
# way the binding loads them: the folder on sys.path, each file imported as a module, and one
# object made of each menu provider class it defines. KIND is files (the items for a selection
# of PATHs) or background (the items for the folder PATH itself, shown when nothing is
# selected). Menu lines are indented by two spaces a level and read
#   TITLE[ >][ (insensitive)]
# with " >" on items that have a submenu.
#
# The selection is made of real FileInfo objects of the binding (a class of ours that
# implements the binding's FileInfo interface over Gio.File), since the binding's own ones come
# only from a running file manager. The window that the file managers other than Nautilus 4
# pass first is None here.
import importlib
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


def load_providers(module, folder):
    sys.path.insert(0, folder)
    providers = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.py'):
            continue
        extension = importlib.import_module(name[:-3])
        for value in vars(extension).values():
            if (isinstance(value, type) and issubclass(value, module.MenuProvider)
                    and value.__module__ == extension.__name__):
                providers.append(value())
    return providers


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
        line = '  ' * depth + item.props.label
        if children is not None:
            line += ' >'
        if not item.props.sensitive:
            line += ' (insensitive)'
        out.append(line)
        if children is not None:
            print_menu(children, depth + 1, out)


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
    items = items_of(binding, providers, info_class, kind, arguments[4:5])
    item = None
    for title in arguments[5:]:
        item = next((candidate for candidate in items or [] if candidate.props.label == title), None)
        if item is None:
            sys.stderr.write('no item %r\n' % title)
            return 1
        items = submenu_items(item)
    item.activate()
    sys.stdout.write(''.join('%d\n' % status for status in wait_for_children()))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
